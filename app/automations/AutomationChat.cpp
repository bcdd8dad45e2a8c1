#include "app/automations/AutomationChat.h"

#include "client/api/Record.h"

QString automationChatTitle(const QList<Record>& chats, const Record& automation)
{
    const QString chatId = automation.text(QStringLiteral("chatId"));
    for (const Record& chat : chats) {
        if (chat.text(QStringLiteral("id")) == chatId)
            return chat.title();
    }
    return QStringLiteral("Chat");
}
