#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <optional>

// One signed-in instance of the application: server, account and this installation's client
// id. It owns shared drops, share targets and the alert ledger; its key is what the settings
// and the notifications' user info keep.
struct SignIn
{
    QString origin;
    QString account;
    QString client;

    // The three fields joined by line feeds.
    QString key() const;
    // Exactly three parts separated by line feeds (empty parts allowed), else nothing.
    static std::optional<SignIn> fromKey(const QString& key);

    // Who owns a file opened while no workspace is ready: the active sign-in, else the saved
    // owner when it was made by the client kept with the saved sign-in.
    static std::optional<SignIn> opener(const std::optional<SignIn>& signedIn,
                                        const std::optional<QString>& saved,
                                        const std::optional<QString>& keptClient);

    // Whether a stored owner key names this server and account, whatever its client. The
    // older form "<origin> <account>" counts too.
    bool sameAccount(const QString& stored) const;

    QJsonObject toJson() const;
    // All three keys are required strings.
    static std::optional<SignIn> fromJson(const QJsonValue& value);

    friend bool operator==(const SignIn&, const SignIn&) = default;
};

size_t qHash(const SignIn& signIn, size_t seed = 0);
