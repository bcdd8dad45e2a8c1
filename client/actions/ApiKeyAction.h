#pragma once

#include "client/api/Change.h"
#include "client/api/Record.h"

#include <QString>
#include <QStringList>
#include <optional>

// The person's personal API keys: create, rename, rotate and revoke; and the check of the new
// secret that a creation or rotation answers with, before it is shown once.
class ApiKeyAction
{
public:
    // The prefix of every secret the server issues, for when a key record does not carry it.
    static const QString secretPrefix;

    struct Issued
    {
        Record key;
        QString secret;
    };

    // Absent values are left out of the request, not sent as null.
    static ApiKeyAction create(QString name, std::optional<qint64> dailyTokenCap,
                               std::optional<QStringList> models, std::optional<qint64> expiryDays);
    static ApiKeyAction rename(QString name);
    static ApiKeyAction rotate();
    static ApiKeyAction revoke();

    // `key` is the key record; a creation does not read it.
    Change change(const Record& key) const;

    // The key and its new secret from the answer of a creation or rotation. The refusal asks
    // the person to revoke the key: the server has already made it.
    static Issued secret(const Record& answer);

    friend bool operator==(const ApiKeyAction&, const ApiKeyAction&) = default;

private:
    enum class Kind
    {
        Create,
        Rename,
        Rotate,
        Revoke
    };

    explicit ApiKeyAction(Kind kind) : m_kind(kind) {}

    Change createChange() const;

    Kind m_kind;
    QString m_name;
    std::optional<qint64> m_dailyTokenCap;
    std::optional<QStringList> m_models;
    std::optional<qint64> m_expiryDays;
};
