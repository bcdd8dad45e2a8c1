#pragma once

#include <QList>
#include <QString>

class ChatList;
class Record;

// The context menu of a chat row: which entries it offers, in order. A managed chat offers none.
struct RowMenu
{
    enum Action
    {
        pin,
        settings,
        archive,
        remove
    };
    struct Entry
    {
        Action action;
        QString title;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static QList<Entry> of(const ChatList& chatList, const Record& chat);
};
