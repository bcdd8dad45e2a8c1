/*
 * Finds an automation's chat by its chatId and gives a fixed word when there is none.
 */
#include "app/automations/AutomationChat.h"

#include "app/workspace/ChatList.h"
#include "client/api/Record.h"

QString automationChatTitle(const ChatList& chats, const Record& automation)
{
    const std::optional<Record> chat = chats.find(automation.text(QStringLiteral("chatId")));
    return chat ? chat->title() : QStringLiteral("Chat");
}
