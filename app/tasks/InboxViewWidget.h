#pragma once

#include "app/tasks/TasksRequest.h"

#include <QPointer>
#include <QWidget>

class InboxView;
class NavigationStack;
class Problem;
class RowsInSight;
class QButtonGroup;
class QLabel;
class QMessageBox;

// The inbox as drawn: its list under its own navigation, which pushes the task pages its rows
// lead to.
class InboxViewWidget : public QWidget
{
    Q_OBJECT

public:
    InboxViewWidget(TasksRequest request, bool updates, QWidget* parent = nullptr);
    ~InboxViewWidget() override;

    InboxView& view() const { return *m_view; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    QWidget* row(const Record& item);
    void followRetrying();
    // Back from an item's page, the focus goes to the item again once its row is drawn anew; after
    // an action on a row, to the row in its place.
    void returnFocus(const QList<Record>& shown);

    InboxView* m_view;
    NavigationStack* m_stack;
    QWidget* m_list;
    QWidget* m_root;
    Problem* m_problem;
    QWidget* m_picker;
    QButtonGroup* m_filters;
    QLabel* m_progress;
    QWidget* m_empty;
    RowsInSight* m_rows;
    QPointer<QMessageBox> m_question;
    // The key of the item whose page is open, or was until the list shows it again.
    QString m_opened;
    // The row whose control was pressed while the list is busy with the action, else -1.
    int m_acted = -1;
};
