/*
 * Turns a chat's record, its draft and its folder into the plain values that a sidebar row shows,
 * and into the sentence a screen reader speaks for it.
 */
#include "app/window/ChatRow.h"

#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"

#include <QStringList>

ChatRow ChatRow::of(const ChatList& chatList, const Drafts& drafts, const Record& chat)
{
    ChatRow row;
    row.title = chat.title();
    row.pinned = chat.flag(QStringLiteral("pinned"));
    row.unread = chat.flag(QStringLiteral("unread"));
    // The Voda test comes first, so such a chat gets the terminal symbol whatever its mode.
    if (chat.isVoda())
        row.symbol = QStringLiteral("terminal");
    else if (chat.text(QStringLiteral("mode")) == QLatin1String("agent"))
        row.symbol = QStringLiteral("sparkles");
    else
        row.symbol = QStringLiteral("bubble.left");
    const auto draft = drafts.entries().constFind(chat.id());
    // An entry alone is not enough, since a stored draft may be empty.
    row.draft = draft != drafts.entries().constEnd() && !draft->empty();
    if (chat.isVoda()) {
        const std::optional<Record> folder = chatList.folder(chat);
        row.subtitle = folder ? folder->text(QStringLiteral("name")) : QStringLiteral("Voda");
    } else {
        row.subtitle = chat.text(QStringLiteral("model"), QStringLiteral("Chat"));
    }
    const QString status = chat.text(QStringLiteral("status"));
    // "idle" leaves the status empty, and a status not named here is shown as it came.
    if (status == QLatin1String("needs_input"))
        row.status = QStringLiteral("Needs you");
    else if (status != QLatin1String("idle"))
        row.status = status;
    return row;
}

// An unread chat "Trip" that waits for input gives "Trip, Needs you, Unread".
QString ChatRow::spoken() const
{
    QStringList parts{title};
    if (!status.isEmpty())
        parts.append(status);
    if (unread)
        parts.append(QStringLiteral("Unread"));
    return parts.join(QStringLiteral(", "));
}
