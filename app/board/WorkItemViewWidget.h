#pragma once

#include <QWidget>

class QVBoxLayout;
class WorkItemView;

// The sheet of one work item: what it is, the decision, the controls and the timeline. "Done"
// closes it at any time.
class WorkItemViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit WorkItemViewWidget(WorkItemView& view, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();
    void addDecision();
    void askStop();

    WorkItemView& m_view;
    QWidget* m_page;
    QVBoxLayout* m_rows;
    bool m_loaded = false;
};
