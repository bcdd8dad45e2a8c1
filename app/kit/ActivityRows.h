#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class Problem;
class ScreenActivity;

// The rows under a form that show a ScreenActivity: a progress bar while busy, the problem in red,
// the done line in green with a check mark. Each row shows only while it has something to
// show; with nothing at all the rows take no space.
class ActivityRows : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityRows(ScreenActivity& activity, QWidget* parent = nullptr);

private:
    void redraw();

    ScreenActivity& m_activity;
    QProgressBar* m_progress;
    Problem* m_problem;
    QWidget* m_done;
    QLabel* m_doneText;
};
