/*
 * Picks a chat's menu entries from the chat's own state and what the chat list allows.
 */
#include "app/window/RowMenu.h"

#include "app/workspace/ChatList.h"

QList<RowMenu::Entry> RowMenu::of(const ChatList& chatList, const Record& chat)
{
    QList<Entry> entries;
    if (chat.managed())
        return entries;
    if (chatList.canControl(chat)) {
        entries.append({pin, chat.flag(QStringLiteral("pinned")) ? QStringLiteral("Unpin")
                                                                 : QStringLiteral("Pin")});
        entries.append({settings, QStringLiteral("Chat settings")});
    }
    // A Voda chat can be archived, but only while Voda is enabled; another chat can be deleted
    // instead.
    if (chat.isVoda() && chatList.vodaEnabled())
        entries.append(
            {archive, chat.archived() ? QStringLiteral("Unarchive") : QStringLiteral("Archive")});
    if (!chat.isVoda())
        entries.append({remove, QStringLiteral("Delete")});
    return entries;
}
