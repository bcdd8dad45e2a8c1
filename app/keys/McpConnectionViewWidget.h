/*
 * Declares the widget that draws a McpConnectionView, which it creates as its child, and rebuilds
 * its content on each change.
 */
#pragma once

#include "app/keys/McpConnectionView.h"

#include <QPointer>
#include <QWidget>

class QBoxLayout;
#include "app/kit/SheetHost.h"

// One MCP connection's page as drawn, with its sign-in and edit sheets and confirmations.
class McpConnectionViewWidget : public QWidget
{
    Q_OBJECT

public:
    McpConnectionViewWidget(KeysRequest context, Record connection,
                            McpConnectionView::Callback changed, std::function<void()> leave,
                            QWidget* parent = nullptr);

    McpConnectionView& view() const { return *m_view; }

private:
    void redraw();
    void showSignIn();
    void openEdit();
    void askRemove();
    void askForget();

    McpConnectionView* m_view;
    QWidget* m_form;
    // Set by formPage() in the constructor; redraw() empties and refills it.
    QBoxLayout* m_content;
    // Becomes null by itself when the sheet is deleted.
    QPointer<SheetHost> m_signInSheet;
};
