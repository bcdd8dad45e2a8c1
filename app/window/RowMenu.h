#pragma once

#include <QList>
#include <QString>

class Record;
class Workspace;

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

    static QList<Entry> of(const Workspace& workspace, const Record& chat);
};
