#pragma once

#include "app/team/TeamRequest.h"

#include <QWidget>

class NavigationStack;
class Problem;
class QButtonGroup;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TeamView;

// The team home as drawn: its panels under a "View" picker, with coworker pages and tasks
// pushed within the same sheet.
class TeamViewWidget : public QWidget
{
    Q_OBJECT

public:
    TeamViewWidget(TeamRequest request, int panel, QWidget* parent = nullptr);

    TeamView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void drawRoster();
    void drawAttention();
    void drawTasks();
    void presentPage();

    TeamView* m_view;
    NavigationStack* m_stack;
    QPushButton* m_refresh;
    Problem* m_problem;
    QLabel* m_progress;
    QWidget* m_unavailable;
    QWidget* m_picker;
    QButtonGroup* m_panels;
    QVBoxLayout* m_content;
    bool m_shown = false;
};
