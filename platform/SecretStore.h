#pragma once

#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

// The system's store of secrets (the desktop's Secret Service): one secret per service and
// account. Failures other than a missing item throw SecretStoreError; an item in a locked
// keyring is one whose locked() is true, never a missing one. Callers on any thread may use it;
// the store must outlive every task it returns.
class SecretStore
{
public:
    // Whether a read may ask the person to unlock the keyring that holds the item. Writes and
    // removals always may.
    enum class Unlock
    {
        ask,
        never
    };

    virtual ~SecretStore() = default;

    // The stored bytes, or nothing when there is no item.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account,
                                                        Unlock unlock = Unlock::ask) = 0;
    // Adds the item, or replaces the bytes of the one that exists. `label` is what a new item is
    // called in the desktop's keyring; empty leaves that to the store.
    virtual QCoro::Task<void> write(QString service, QString account, QByteArray secret,
                                    QString label = {}) = 0;
    // Removes the item; a missing item is no failure.
    virtual QCoro::Task<void> remove(QString service, QString account) = 0;
    // Ends once the item is not in a locked keyring: at once when it is not, else when the
    // keyring is unlocked. Throws Cancelled. Runs on the calling thread.
    virtual QCoro::Task<void> unlocked(QString service, QString account,
                                       Cancellation cancellation) = 0;

    // The desktop's store, for production code; never falls back to plain text.
    static SecretStore& system();
};
