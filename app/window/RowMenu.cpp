#include "app/window/RowMenu.h"

#include "app/workspace/Workspace.h"

QList<RowMenu::Entry> RowMenu::of(const Workspace& workspace, const Record& chat)
{
    QList<Entry> entries;
    if (chat.managed())
        return entries;
    if (workspace.chatList().canControl(chat)) {
        entries.append({pin, chat.flag(QStringLiteral("pinned")) ? QStringLiteral("Unpin")
                                                                 : QStringLiteral("Pin")});
        entries.append({settings, QStringLiteral("Chat settings")});
    }
    if (chat.isVoda() && workspace.chatList().vodaEnabled())
        entries.append(
            {archive, chat.archived() ? QStringLiteral("Unarchive") : QStringLiteral("Archive")});
    if (!chat.isVoda())
        entries.append({remove, QStringLiteral("Delete")});
    return entries;
}
