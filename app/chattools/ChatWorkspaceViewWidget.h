#pragma once

#include "app/chattools/ChatWorkspaceRequest.h"

#include <QPointer>
#include <QWidget>

class ChatWorkspaceView;
class NavigationStack;
class SheetHost;

// The chat workspace sheet as drawn: its links in its own navigation.
class ChatWorkspaceViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ChatWorkspaceViewWidget(ChatWorkspaceRequest request, QWidget* parent = nullptr);

    ChatWorkspaceView& view() const { return *m_view; }

private:
    void openFiles();
    void followTools();

    ChatWorkspaceRequest m_request;
    ChatWorkspaceView* m_view;
    NavigationStack* m_stack;
    QPointer<SheetHost> m_tools;
};
