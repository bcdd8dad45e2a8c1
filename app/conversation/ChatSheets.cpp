/*
 * Remembers at most one chat for each of two sheets and emits changed() only when a value differs.
 * A removed chat reaches forget(), which closes its sheets through the same setters.
 */
#include "app/conversation/ChatSheets.h"

#include "app/workspace/Workspace.h"

ChatSheets::ChatSheets(Workspace& workspace, QObject* parent) : QObject(parent)
{
    connect(&workspace, &Workspace::chatRemoved, this, &ChatSheets::forget);
}

void ChatSheets::setToolsOpen(std::optional<QString> toolsOpen)
{
    if (m_toolsOpen == toolsOpen)
        return;
    m_toolsOpen = std::move(toolsOpen);
    Q_EMIT changed();
}

void ChatSheets::setTransfersOpen(std::optional<QString> transfersOpen)
{
    if (m_transfersOpen == transfersOpen)
        return;
    m_transfersOpen = std::move(transfersOpen);
    Q_EMIT changed();
}

void ChatSheets::forget(const QString& chat)
{
    // Each sheet is compared separately, as the two may belong to different chats.
    if (m_transfersOpen == chat)
        setTransfersOpen(std::nullopt);
    if (m_toolsOpen == chat)
        setToolsOpen(std::nullopt);
}
