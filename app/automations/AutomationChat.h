#pragma once

#include <QString>

class ChatList;
class Record;

// The title of an automation's destination chat among all of the account's chats, or "Chat"
// when the chat is not listed (deleted, or not loaded).
QString automationChatTitle(const ChatList& chats, const Record& automation);
