/*
 * Bundles references to a workspace's parts, filled by position in the order in which the struct
 * declares them.
 */
#include "app/conversation/ChatParts.h"

#include "app/workspace/Workspace.h"

ChatParts ChatParts::of(Workspace& workspace)
{
    return ChatParts{workspace.api(),      workspace.controller(), workspace.chatList(),
                     workspace.openChat(), workspace.drafts(),     workspace.delivery(),
                     workspace.alerts()};
}
