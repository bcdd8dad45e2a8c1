#pragma once

#include "app/skills/SkillsRequest.h"

#include <QSet>
#include <QWidget>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RoutineView;

// Draws "Routines". The new routine's fields take the form's values with their signals blocked,
// and each saved routine is a group the person opens; which are open survives a reload.
class RoutineViewWidget : public QWidget
{
    Q_OBJECT

public:
    RoutineViewWidget(SkillsRequest request, Record agent, QWidget* parent = nullptr);

    RoutineView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawRoutines();
    QWidget* routineGroup(const Record& routine);
    void resetFields();
    void askConfirmation();
    void showPage(const class ServerPage& page);

    RoutineView* m_view;
    QWidget* m_form;
    QBoxLayout* m_saved = nullptr;
    QLineEdit* m_name;
    QPlainTextEdit* m_prompt;
    QCheckBox* m_repeat;
    QWidget* m_cronRow;
    QLineEdit* m_cron;
    QLabel* m_zone;
    QWidget* m_dateRow;
    QDateTimeEdit* m_date;
    QPushButton* m_save;
    QSet<QString> m_open;
    // None until the first answer is drawn.
    std::optional<QList<Record>> m_drawn;
    bool m_shown = false;
};
