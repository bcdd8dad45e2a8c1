/*
 * Packs a sign-in's secrets into one compact JSON item and keeps it in the secret store under a
 * fixed service name and an account per slot. Reading, writing and removing await the store and
 * turn its SecretStoreError into a HostError with a code for that operation; other exceptions pass
 * through. Nothing is cached here, so each call goes to the store.
 */
#include "host/store/Keychain.h"

#include "host/HostError.h"
#include "host/store/HostPaths.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A missing key yields an undefined value, which is no string and so gives nothing; an empty
// string is accepted.
std::optional<QString> text(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString Keychain::service()
{
    // Half of the lookup key, with the account: after a change here, items saved earlier would no
    // longer be found.
    return QStringLiteral("Velquarin Host");
}

QString Keychain::label()
{
    return QStringLiteral("Velquarin Host sign-in");
}

QString Keychain::account(const QString& slot)
{
    // No separator is added: home "/h/host" with slot "#pending" gives "/h/host#pending".
    return HostPaths::home() + slot;
}

// Writes all five keys even when a value is empty, because decode() refuses an item that lacks
// one. The key is raw bytes, which a JSON string cannot carry, hence Base64.
QByteArray Keychain::encode(const Secrets& secrets)
{
    const QJsonObject json{
        {QStringLiteral("server"), secrets.server},
        {QStringLiteral("deviceId"), secrets.deviceId},
        {QStringLiteral("installationKey"),
         QString::fromLatin1(secrets.installationKey.toBase64())},
        {QStringLiteral("accessToken"), secrets.accessToken},
        {QStringLiteral("refreshToken"), secrets.refreshToken},
    };
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<Keychain::Secrets> Keychain::decode(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that fails to parse gives a null document, so it ends here just as an array does.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto server = text(object, QStringLiteral("server"));
    const auto deviceId = text(object, QStringLiteral("deviceId"));
    const auto key = text(object, QStringLiteral("installationKey"));
    const auto accessToken = text(object, QStringLiteral("accessToken"));
    const auto refreshToken = text(object, QStringLiteral("refreshToken"));
    if (!server || !deviceId || !key || !accessToken || !refreshToken)
        return std::nullopt;
    // Without the abort option, invalid characters would be skipped and a different key returned
    // as if it were good.
    auto installationKey =
        QByteArray::fromBase64Encoding(key->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!installationKey)
        return std::nullopt;
    // Positional: the order must match the fields of Secrets, and the compiler would not notice
    // two swapped strings.
    return Secrets{*server, *deviceId, *installationKey, *accessToken, *refreshToken};
}

QCoro::Task<std::optional<Keychain::Secrets>> Keychain::read(SecretStore& store, QString slot)
{
    std::optional<QByteArray> data;
    std::optional<SecretStoreError> refused;
    try {
        data = co_await store.read(service(), account(slot));
    } catch (const SecretStoreError& error) {
        refused = error;
    }
    // Tested before the general case, which would match a locked keyring too.
    if (refused && refused->locked())
        throw HostError(QStringLiteral("keyring_locked"),
                        QStringLiteral("This computer\u2019s sign-in can\u2019t be read while the "
                                       "keyring is locked. Hosting starts once it is unlocked."));
    if (refused)
        throw HostError(QStringLiteral("keychain_unreadable"),
                        QStringLiteral("Could not read the sign-in from the keyring (%1).")
                            .arg(refused->status()));
    if (!data)
        co_return std::nullopt;
    // A malformed item also gives nothing, so the caller cannot tell it from a missing one.
    co_return decode(*data);
}

// The secrets and slot are held by value across the suspension, but the store is a reference and
// must outlive the task.
QCoro::Task<void> Keychain::write(SecretStore& store, Secrets secrets, QString slot)
{
    try {
        co_await store.write(service(), account(slot), encode(secrets), label());
    } catch (const SecretStoreError& error) {
        throw HostError(
            QStringLiteral("keychain"),
            QStringLiteral("The keyring refused the sign-in (%1).").arg(error.status()));
    }
}

QCoro::Task<void> Keychain::remove(SecretStore& store, QString slot)
{
    try {
        // A locked keyring gets no code of its own here, unlike in read().
        co_await store.remove(service(), account(slot));
    } catch (const SecretStoreError& error) {
        throw HostError(QStringLiteral("keychain_failed"),
                        QStringLiteral("Could not delete the sign-in from the keyring (%1).")
                            .arg(error.status()));
    }
}

QCoro::Task<void> Keychain::unlocked(SecretStore& store, QString slot, Cancellation cancellation)
{
    // Nothing is translated: whatever the store throws reaches the caller as it is.
    co_await store.unlocked(service(), account(slot), std::move(cancellation));
}
