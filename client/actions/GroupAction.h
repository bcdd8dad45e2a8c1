#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>
#include <optional>

// What a person does to a group room's messages and to their own view of the room: post (with
// a reply and an attached file), edit, delete, pin or unpin, the notification level, archive.
class GroupAction
{
public:
    // `file` is a file staged in the room; `key` is kept by the caller until the post succeeds.
    static GroupAction message(QString text, std::optional<Record> reply,
                               std::optional<Record> file, QString key);
    static GroupAction edit(Record message, QString text);
    static GroupAction remove(Record message);
    // Pins the message, or unpins it when it is pinned.
    static GroupAction pin(Record message);
    // "off", "mentions" or "all".
    static GroupAction notifications(QString level);
    // Archives the room, or unarchives it when it is archived.
    static GroupAction archive();

    // `room` as last loaded; `account` is the signed-in person's account id.
    Change change(const Record& room, const QString& account) const;

    friend bool operator==(const GroupAction&, const GroupAction&) = default;

private:
    enum class Kind
    {
        Message,
        Edit,
        Remove,
        Pin,
        Notifications,
        Archive
    };

    explicit GroupAction(Kind kind) : m_kind(kind) {}

    Change post(const Record& room, const QString& roomPath, const QString& account) const;

    Kind m_kind;
    QString m_text;
    std::optional<Record> m_reply;
    std::optional<Record> m_file;
    QString m_key;
    Record m_message;
};
