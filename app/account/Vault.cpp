/*
 * Keeps the sign-in and the unsent drafts as two items under one service name and turns store
 * errors into plain results. Only read() answers a store error with an exception, for a locked
 * keyring; elsewhere it becomes false, no value or silence. Account reads the drafts only after a
 * sign-in was found, and passes writeDrafts() to a workspace only once its sign-in is stored.
 */
#include "app/account/Vault.h"

#include "client/api/VudiError.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreError.h"

namespace Vault {

namespace {

QString signInAccount()
{
    return QStringLiteral("active");
}

QString draftsAccount()
{
    return QStringLiteral("text-drafts");
}

VudiError lockedError()
{
    return VudiError(QStringLiteral("Unlock this device to open your account."));
}

} // namespace

QString service()
{
    // Items are looked up by this name and the account name, so changing either leaves sign-ins
    // already saved unfound.
    return QStringLiteral("com.velquarin.voda.account");
}

QCoro::Task<std::optional<Credentials>> read(SecretStore& store, SecretStore::Unlock unlock)
{
    std::optional<QByteArray> data;
    bool locked = false;
    try {
        data = co_await store.read(service(), signInAccount(), unlock);
    } catch (const SecretStoreError& error) {
        locked = error.locked();
    }
    if (locked)
        throw lockedError();
    if (!data)
        co_return std::nullopt;
    co_return Credentials::decoded(*data);
}

QCoro::Task<bool> save(SecretStore& store, Credentials credentials)
{
    const QByteArray data = credentials.encoded();
    try {
        co_await store.write(service(), signInAccount(), data);
    } catch (const SecretStoreError&) {
        co_return false;
    }
    // The drafts of the sign-in just replaced; removed only once the new one is stored, so that a
    // store that refuses (a locked keyring) loses nothing.
    try {
        // A failure here is ignored: the new sign-in is already stored, so the result is still
        // true.
        co_await store.remove(service(), draftsAccount());
    } catch (const SecretStoreError&) {
    }
    co_return true;
}

QCoro::Task<void> clear(SecretStore& store)
{
    // Each removal has its own try, so a failure on the drafts does not keep the sign-in from
    // being deleted.
    for (const QString& account : {draftsAccount(), signInAccount()}) {
        try {
            co_await store.remove(service(), account);
        } catch (const SecretStoreError&) {
        }
    }
}

QCoro::Task<std::optional<DraftSnapshot>> savedDrafts(SecretStore& store)
{
    std::optional<QByteArray> data;
    try {
        // Account::restore() calls this right after read(), which has already had its chance to
        // ask for the unlock.
        data = co_await store.read(service(), draftsAccount(), SecretStore::Unlock::never);
    } catch (const SecretStoreError&) {
    }
    if (!data)
        co_return std::nullopt;
    co_return DraftSnapshot::decoded(*data);
}

QCoro::Task<bool> writeDrafts(SecretStore& store, std::optional<DraftSnapshot> snapshot)
{
    try {
        if (snapshot) {
            const QByteArray data = snapshot->encoded();
            co_await store.write(service(), draftsAccount(), data);
        } else {
            co_await store.remove(service(), draftsAccount());
        }
    } catch (const SecretStoreError&) {
        co_return false;
    }
    co_return true;
}

} // namespace Vault
