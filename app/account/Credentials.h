#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The saved sign-in: which server, which session cookie, which client id. Stored as JSON with
// exactly the keys "origin", "token" and "client".
struct Credentials
{
    QString origin;
    QString token;
    QString client;

    QByteArray encoded() const;
    // Nothing when a key is missing or is not a string.
    static std::optional<Credentials> decoded(const QByteArray& data);

    friend bool operator==(const Credentials&, const Credentials&) = default;
};
