#pragma once

#include "app/tasks/TasksRequest.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class ConsentCard;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QMessageBox;
class TaskPage;
class Problem;

// The task page as drawn: one scrolling column titled "Task" whose sections follow the task.
class TaskPageWidget : public QWidget
{
    Q_OBJECT

public:
    TaskPageWidget(TasksRequest request, QString id, QWidget* parent = nullptr);
    ~TaskPageWidget() override;

    TaskPage& page() const { return *m_page; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void redrawGuidance();
    void redrawMiddle();
    void drawHeader();
    void drawStanding();
    void drawClosing();
    void followPending();
    void followSkill();
    void followInspect();

    TaskPage* m_page;
    QWidget* m_body;
    Problem* m_problem;
    QLabel* m_progress;
    QBoxLayout* m_header;
    QBoxLayout* m_middle;
    QBoxLayout* m_standing;
    QWidget* m_guidance;
    QPlainTextEdit* m_field;
    QPushButton* m_send;
    QPushButton* m_redirect;
    QPushButton* m_resume;
    QPushButton* m_stop;
    QBoxLayout* m_closing;
    // What the middle section shows, so a reload does not rebuild the consent card.
    int m_middleKind = -1;
    bool m_instructionsOpen = false;
    bool m_evidenceOpen = false;
    ConsentCard* m_middleCard = nullptr;
    QPointer<QMessageBox> m_question;
    QPointer<QWidget> m_inspector;
};
