#pragma once

#include "client/async/Cancellation.h"

#include <QDBusObjectPath>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>
#include <qcorotask.h>

// The desktop's Secret Service (org.freedesktop.secrets) on the session bus, for what QtKeychain
// cannot say: whether an item sits in a locked keyring, asking the person to unlock one, the
// name an item shows in the keyring, and when a keyring is unlocked. Items are found by the
// attributes QtKeychain stores them with, so that its items, old and new, are the ones meant.
// Works on the calling thread, which needs an event loop.
namespace SecretService {

enum class Lock
{
    // No Secret Service answered: QtKeychain may still reach another store.
    unknown,
    missing,
    unlocked,
    locked
};

struct Found
{
    Lock lock = Lock::unknown;
    QList<QDBusObjectPath> items;
};

// The item of a QtKeychain service and key.
QCoro::Task<Found> find(QString service, QString account);
// The keyring that new items go to, when it is locked.
QCoro::Task<std::optional<QDBusObjectPath>> lockedDefault();
// Asks the desktop to unlock the items or keyrings, which may ask the person; true once they
// are. The person's answer is awaited for at most `limit`: a prompt still open then stays
// with the desktop, and unlocking it later is heard by `unlocked`.
QCoro::Task<bool> unlock(QList<QDBusObjectPath> objects, std::chrono::milliseconds limit);
// The item's name in the keyring; nothing when it cannot be read.
QCoro::Task<std::optional<QString>> label(QDBusObjectPath item);
// The item's name becomes `label` when it is `unnamed`.
QCoro::Task<void> name(QDBusObjectPath item, QString unnamed, QString label);
// Ends once the item is not in a locked keyring: at once when it is not, else when its keyring
// is unlocked or the item removed. Throws Cancelled.
QCoro::Task<void> unlocked(QString service, QString account, Cancellation cancellation);

} // namespace SecretService
