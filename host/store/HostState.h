#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

class InstallationKey;

// Everything the host remembers between runs: the server, this installation's key, the device
// sign-in and its tokens, the approving account, the registered folders, the grant
// withdrawals Vudi has not confirmed yet and how far Vudi's clock is from this computer's.
struct HostState
{
    struct Account
    {
        QString id;
        QString email;
        QString name;

        bool operator==(const Account&) const = default;
    };

    // The host's change counter at the latest unconfirmed local request, per kind of withdrawal.
    struct Denial
    {
        std::optional<qint64> app;
        std::optional<qint64> tavro;
        std::optional<qint64> forget;

        bool isEmpty() const { return !app && !tavro && !forget; }
        bool operator==(const Denial&) const = default;
    };

    struct Folder
    {
        Folder() = default;
        // A newly registered folder: both grants off, no bookmark, no identity.
        Folder(QString id, QString path, QString name);

        QString id;
        QString path;
        QString name;
        bool appControl = false;
        bool tavroDelegation = false;
        std::optional<QByteArray> bookmark;
        std::optional<QString> canonicalId;

        // The folder with only the grants that a pending withdrawal leaves in force.
        Folder counting(const std::optional<Denial>& denial) const;
        bool operator==(const Folder&) const = default;
    };

    // The start of year 1: a fresh state's access token counts as expired.
    static QDateTime distantPast();

    HostState() = default;
    HostState(QString server, const InstallationKey& key);

    QString server;
    QByteArray installationKey;
    QString deviceId;
    QString deviceName;
    Account account;
    QString accessToken;
    QDateTime accessExpiresAt = distantPast();
    QString refreshToken;
    std::optional<QDateTime> confirmedAt;
    QList<Folder> folders;
    std::optional<QMap<QString, Denial>> denied;
    // Vudi's clock minus this computer's, as last learned: a link made later, after the
    // acceptance or at the next launch, signs on Vudi's time from its first request.
    std::chrono::milliseconds skew{0};

    bool signedIn() const { return !deviceId.isEmpty() && !refreshToken.isEmpty(); }
    bool accepted() const { return signedIn() && confirmedAt.has_value(); }
    // The key of `installationKey`; a new random key, stored nowhere, when those bytes are not one.
    InstallationKey key() const;
    // The folders with the grants in force.
    QList<Folder> counting() const;

    bool operator==(const HostState&) const = default;
};
