#pragma once

#include "app/team/TeamRequest.h"

#include <QWidget>

class CoworkerAccess;
class Problem;
class QLabel;
class QVBoxLayout;

// The access rules as drawn: a row per permission with a menu of the choices; loading only
// draws, a rule is written only when the person picks a choice.
class CoworkerAccessWidget : public QWidget
{
    Q_OBJECT

public:
    CoworkerAccessWidget(TeamRequest request, QString id, QWidget* parent = nullptr);

    CoworkerAccess& access() const { return *m_access; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void ask();

    CoworkerAccess* m_access;
    Problem* m_problem;
    QLabel* m_progress;
    QVBoxLayout* m_content;
};
