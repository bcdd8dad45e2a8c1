#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <optional>

// The person's Git keys: create one, check the host keys a host offers, remove one of a key's
// SSH connections, delete a key.
class GitKeyAction
{
public:
    // `projectID` names the owning project; none or empty makes a personal key.
    static GitKeyAction create(QString name, std::optional<QString> projectID);
    // Both as typed: the port is not trimmed.
    static GitKeyAction checkHost(QString host, QString port);
    static GitKeyAction removeConnection(Record connection);
    static GitKeyAction deleteKey();

    // `key` is the Git key record; a creation does not read it.
    Change change(const Record& key) const;

    // One "type key" line per host key, as a connection draft keeps them.
    static QString hostKeysText(const QList<Record>& hostKeys);

    friend bool operator==(const GitKeyAction&, const GitKeyAction&) = default;

private:
    enum class Kind
    {
        Create,
        CheckHost,
        RemoveConnection,
        Delete
    };

    explicit GitKeyAction(Kind kind) : m_kind(kind) {}

    Change createChange() const;

    Kind m_kind;
    // The name of a creation, the host of a check.
    QString m_text;
    QString m_port;
    std::optional<QString> m_projectID;
    Record m_connection;
};
