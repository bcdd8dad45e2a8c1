#pragma once

#include <QWidget>

class Activity;
class QLabel;
class QProgressBar;
class Problem;

// The rows under a form that show an Activity: a progress bar while busy, the problem in red,
// the done line in green with a check mark. Each row shows only while it has something to
// show; with nothing at all the rows take no space.
class ActivityRows : public QWidget
{
    Q_OBJECT

public:
    explicit ActivityRows(Activity& activity, QWidget* parent = nullptr);

private:
    void redraw();

    Activity& m_activity;
    QProgressBar* m_progress;
    Problem* m_problem;
    QWidget* m_done;
    QLabel* m_doneText;
};
