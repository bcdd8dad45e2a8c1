#pragma once

#include "app/board/BoardRequest.h"
#include "app/kit/SheetHost.h"

#include <QPointer>
#include <QWidget>

class ContinuousView;
class NavigationStack;
class QVBoxLayout;

// "Continuous work": the runs of a project, "New run", and each run's page pushed onto the
// navigation `stack` behind the administrator gate.
class ContinuousViewWidget : public QWidget
{
    Q_OBJECT

public:
    ContinuousViewWidget(BoardRequest request, NavigationStack* stack, QWidget* parent = nullptr);

    ContinuousView& view() const { return *m_view; }
    // The new-run sheet while it is shown.
    SheetHost* sheet() const { return m_sheet; }
    void openRun(const Record& run);
    void openNewRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redraw();

    ContinuousView* m_view;
    NavigationStack* m_stack;
    QVBoxLayout* m_rows;
    QPointer<SheetHost> m_sheet;
    bool m_loaded = false;
};
