#pragma once

#include "app/team/TeamRequest.h"

#include <QWidget>
#include <functional>

class AgentView;
class Problem;
class QLabel;
class QPushButton;

// A coworker's page as drawn, pushed over the team home; what it leads to within the sheet is
// pushed through `push`.
class AgentViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Push = std::function<void(QWidget* page, const QString& title)>;

    AgentViewWidget(TeamRequest request, Record agent, Record gate, Push push,
                    QWidget* parent = nullptr);

    AgentView& view() const { return *m_view; }

private:
    void redraw();
    void presentPage();

    AgentView* m_view;
    Push m_push;
    Problem* m_problem;
    QPushButton* m_message = nullptr;
};
