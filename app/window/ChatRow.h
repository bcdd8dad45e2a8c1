#pragma once

#include <QString>

class ChatList;
class Drafts;
class Record;

// What the sidebar's row of one chat shows: derived from the chat, the chat list and the drafts
// each time the row is drawn.
struct ChatRow
{
    static ChatRow of(const ChatList& chatList, const Drafts& drafts, const Record& chat);

    // What a screen reader says for the row: the title, the status and whether it is unread.
    QString spoken() const;

    QString title;
    bool pinned = false;
    bool unread = false;
    // "terminal", "sparkles" or "bubble.left".
    QString symbol;
    // The chat has a draft that is not empty.
    bool draft = false;
    QString subtitle;
    // Empty for an idle chat.
    QString status;
};
