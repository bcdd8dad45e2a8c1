/*
 * Converts a sign-in to a line-feed-separated key and to JSON, and reads both back. The key form
 * also serves opener(), which restores a saved sign-in, and sameAccount(), which matches stored
 * text by its beginning.
 */
#include "client/stores/SignIn.h"

#include <QStringList>

namespace {

const QChar lineFeed = QLatin1Char('\n');

} // namespace

QString SignIn::key() const
{
    return origin + lineFeed + account + lineFeed + client;
}

std::optional<SignIn> SignIn::fromKey(const QString& key)
{
    // Empty parts are kept, so a field may be empty, but a field containing a line feed yields
    // more than three parts and cannot be read back.
    const QStringList parts = key.split(lineFeed);
    if (parts.size() != 3)
        return std::nullopt;
    return SignIn{parts.at(0), parts.at(1), parts.at(2)};
}

std::optional<SignIn> SignIn::opener(const std::optional<SignIn>& signedIn,
                                     const std::optional<QString>& saved,
                                     const std::optional<QString>& keptClient)
{
    if (signedIn)
        return signedIn;
    if (!saved || !keptClient)
        return std::nullopt;
    std::optional<SignIn> owner = fromKey(*saved);
    // The saved key is used only while its client equals the one kept separately; a mismatch
    // counts as no sign-in.
    if (!owner || owner->client != *keptClient)
        return std::nullopt;
    return owner;
}

bool SignIn::sameAccount(const QString& stored) const
{
    if (stored == origin + QLatin1Char(' ') + account)
        return true;
    // The client after the last line feed is ignored. That closing line feed matters: without it,
    // account "12" would also match a key for "123".
    return stored.startsWith(origin + lineFeed + account + lineFeed);
}

QJsonObject SignIn::toJson() const
{
    return QJsonObject{{QStringLiteral("origin"), origin},
                       {QStringLiteral("account"), account},
                       {QStringLiteral("client"), client}};
}

std::optional<SignIn> SignIn::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue origin = object.value(QStringLiteral("origin"));
    const QJsonValue account = object.value(QStringLiteral("account"));
    const QJsonValue client = object.value(QStringLiteral("client"));
    if (!origin.isString() || !account.isString() || !client.isString())
        return std::nullopt;
    return SignIn{origin.toString(), account.toString(), client.toString()};
}

size_t qHash(const SignIn& signIn, size_t seed)
{
    return qHashMulti(seed, signIn.origin, signIn.account, signIn.client);
}
