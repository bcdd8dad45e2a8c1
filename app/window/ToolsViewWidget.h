#pragma once

#include "app/kit/FocusTrail.h"
#include "app/window/ToolsView.h"

#include <QWidget>

class Workspace;

class QStackedWidget;
class QVBoxLayout;

// The "Tools" sheet as drawn: the sectioned list with "Done", on a stack that the push rows
// put their screens on (each with a way back to the list, which Escape takes too).
class ToolsViewWidget : public QWidget
{
    Q_OBJECT

public:
    ToolsViewWidget(Workspace& workspace, const ScreenRegistry& screens, QWidget* parent = nullptr);

    ToolsView& tools() const { return *m_tools; }
    // The screen on top of the stack; the list when nothing is pushed.
    QWidget* current() const;

protected:
    bool event(QEvent* event) override;

private:
    void rebuild();
    QWidget* rowWidget(const ToolsView::Row& row);
    void open(const ToolsView::Row& row);
    void push(QWidget* screen, const QString& title);
    void pop();
    void showPage();

    // Handed on to the screens the rows push and to the page sheet.
    Workspace& m_workspace;
    ToolsView* m_tools;
    QStackedWidget* m_stack;
    QWidget* m_list;
    FocusTrail m_focused;
    QVBoxLayout* m_rows;
};
