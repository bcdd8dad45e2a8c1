#pragma once

#include "client/stores/SignIn.h"

#include <QDateTime>
#include <QStringList>

// One shared item waiting in the share box ("drop.json"): text, the slot paths of its files,
// where it should go and whom it was shared for. The share program reads and writes the same
// JSON, so every key and type is fixed.
struct SharedDrop
{
    enum class Claim
    {
        Mine, // made for the active account
        Ask,  // made while nobody was signed in: the person decides
        Gone  // made for another server or account
    };

    // Canonical upper-case UUID text; also the name of the drop's folder.
    QString id;
    QDateTime created;
    QString text;
    QStringList files;
    std::optional<QString> chat;
    std::optional<QString> project;
    std::optional<SignIn> owner;

    // A new drop with a fresh id, made now unless `created` says otherwise.
    static SharedDrop make(QString text, QStringList files, std::optional<QString> chat = {},
                           std::optional<QString> project = {}, std::optional<SignIn> owner = {},
                           QDateTime created = QDateTime::currentDateTimeUtc());

    // The client is not compared: a drop of the same account from an earlier sign-in or
    // installation is still this account's.
    Claim claim(const SignIn& signIn) const;

    QByteArray toJson() const;
    // Nothing unless every required key is there with the right type; "chat", "project" and
    // "owner" may be missing or null.
    static std::optional<SharedDrop> fromJson(const QByteArray& json);

    friend bool operator==(const SharedDrop&, const SharedDrop&) = default;
};
