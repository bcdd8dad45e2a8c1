#pragma once

#include "host/store/HostState.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

class SecretStore;

// The host's home folder and its state files: "host.json" for the accepted sign-in,
// "host-pending.json" for one in progress, their secrets in the secret store, and the atomic
// write that every host file goes through. Safe to call from any thread; callers keep their
// saves of one file to one at a time. The store must outlive the tasks.
class HostPaths
{
public:
    // VELQUARIN_HOST_HOME when set and not empty (relative to the current folder), else
    // "Velquarin Host" in the user's data folder. Creates nothing.
    static QString home();

    // Creates the folder and its missing parents, each with mode 0700; an existing folder is
    // fine. Throws std::system_error with the file system's error.
    static QString directory(const QString& folder);

    static QCoro::Task<std::optional<HostState>> load(SecretStore& store);
    static QCoro::Task<std::optional<HostState>> loadPending(SecretStore& store);
    // The state of a file merged with the secrets of its slot's item; nothing when the file is
    // missing or malformed, or the item belongs to another server or device; without secrets
    // when the item is missing. An item the keyring holds but cannot give now throws Keychain's
    // HostError ("keyring_locked", "keychain_unreadable") rather than read as signed out.
    static QCoro::Task<std::optional<HostState>> read(SecretStore& store, QString file,
                                                      QString slot);

    // Secrets go to the slot's item first, then the file gets the state without them. A state
    // with neither device id nor refresh token removes both instead.
    static QCoro::Task<void> save(SecretStore& store, HostState state, bool pending);
    // Forgets a pending sign-in; only the home lock's failure is reported.
    static QCoro::Task<void> clearPending(SecretStore& store);

    // Replaces the file atomically: it holds either its old or its whole new content, mode 0600.
    static void write(const QByteArray& data, const QString& target);
    // Removes the temporary files that `write` leaves in the folder when the process is killed
    // in the middle of one. Only for a folder no other process writes in (the home, once its
    // lock is held); failures are ignored.
    static void discardTemporaries(const QString& folder);

    // Takes the home lock for the life of the process.
    static void lock();
};
