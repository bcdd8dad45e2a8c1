#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <optional>

// Changes to a group room itself: name and topic, archiving, deletion, the agent's mode, the
// brake that pauses every agent in it, following it, a thread on a message, restoring it.
class RoomChange
{
public:
    struct Mode
    {
        QString value;
        QString title;
    };

    // An absent value is left as it is.
    static RoomChange details(std::optional<QString> name, std::optional<QString> topic);
    static RoomChange archived(bool archive);
    // `confirm` is the room's name as the person typed it.
    static RoomChange remove(QString confirm);
    // No mode leaves the room on the project's default.
    static RoomChange mode(std::optional<QString> mode);
    static RoomChange pause(bool pause);
    static RoomChange follow(bool follow);
    static RoomChange thread(Record message);
    static RoomChange restore();

    // The agent's modes the settings screen offers, in order.
    static const QList<Mode>& modes();
    // A typed name as a room name: lower-case letters, digits, "-" and "_"; may be empty.
    static QString slug(const QString& name);

    // `room` as last loaded; `agent` is the room's agent settings loaded with it.
    Change change(const Record& room, const Record& agent) const;

    friend bool operator==(const RoomChange&, const RoomChange&) = default;

private:
    enum class Kind
    {
        Details,
        Archived,
        Remove,
        Mode,
        Pause,
        Follow,
        Thread,
        Restore
    };

    explicit RoomChange(Kind kind) : m_kind(kind) {}

    Change threadChange(const Record& room) const;
    Change detailsChange(const Record& room, const QString& path) const;
    Change removeChange(const Record& room, const QString& path) const;
    Change modeChange(const Record& agent, const QString& path) const;

    Kind m_kind;
    std::optional<QString> m_name;
    std::optional<QString> m_topic;
    bool m_on = false;
    QString m_confirm;
    Record m_message;
};
