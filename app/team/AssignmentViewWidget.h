#pragma once

#include "app/team/TeamRequest.h"

#include <QWidget>
#include <functional>

class AssignmentView;
class Problem;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The delegation form as drawn; once the task is made it shows only the row that leads to it.
class AssignmentViewWidget : public QWidget
{
    Q_OBJECT

public:
    using Push = std::function<void(QWidget* page, const QString& title)>;

    AssignmentViewWidget(TeamRequest request, Record agent, Push push, QWidget* parent = nullptr);

    AssignmentView& view() const { return *m_view; }

private:
    void redraw();
    void fillFolders();
    void review();

    AssignmentView* m_view;
    Push m_push;
    QWidget* m_form;
    QWidget* m_done;
    Problem* m_problem;
    QPlainTextEdit* m_objective;
    QPlainTextEdit* m_acceptance;
    QWidget* m_place;
    QComboBox* m_destination;
    QWidget* m_device;
    QComboBox* m_folder;
    QLabel* m_noFolders;
    QCheckBox* m_worktree;
    QPushButton* m_review;
};
