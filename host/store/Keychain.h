#pragma once

#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

class SecretStore;

// The secrets of a saved host state, kept in the secret store so that the state files never hold
// them: one item per host home and slot ("" for the accepted sign-in, "#pending" for one in
// progress).
class Keychain
{
public:
    struct Secrets
    {
        // The state's server and device, so a reader can tell whether the item belongs to the
        // state file beside it.
        QString server;
        QString deviceId;
        QByteArray installationKey;
        QString accessToken;
        QString refreshToken;

        bool operator==(const Secrets&) const = default;
    };

    static QString service();
    // What the item is called in the desktop's keyring.
    static QString label();
    // The item's account: the host home's path followed directly by the slot.
    static QString account(const QString& slot);

    // Nothing when the item is missing or not valid secrets. An item the store holds but cannot
    // give now is no signed-out state: it throws HostError "keyring_locked" for a locked keyring
    // (the person may be asked to unlock it) and "keychain_unreadable" for another refusal.
    static QCoro::Task<std::optional<Secrets>> read(SecretStore& store, QString slot);
    // Throws HostError "keychain" when the store refuses.
    static QCoro::Task<void> write(SecretStore& store, Secrets secrets, QString slot);
    // A missing item counts as removed; throws HostError "keychain_failed" otherwise.
    static QCoro::Task<void> remove(SecretStore& store, QString slot);
    // Ends once the slot's item is not in a locked keyring; throws Cancelled.
    static QCoro::Task<void> unlocked(SecretStore& store, QString slot, Cancellation cancellation);

    static QByteArray encode(const Secrets& secrets);
    static std::optional<Secrets> decode(const QByteArray& json);
};
