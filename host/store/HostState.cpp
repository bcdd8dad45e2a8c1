/*
 * Builds host states and works out which folder grants are in force. The stored grants stay
 * unchanged; counting() returns copies with the pending withdrawals applied.
 */
#include "host/store/HostState.h"

#include "host/HostError.h"
#include "host/signing/InstallationKey.h"

HostState::Folder::Folder(QString id, QString path, QString name)
    : id(std::move(id)), path(std::move(path)), name(std::move(name))
{}

HostState::Folder HostState::Folder::counting(const std::optional<Denial>& denial) const
{
    // Presence decides, not the number: a counter of 0 withdraws too. With only `app` set,
    // appControl goes off and tavroDelegation keeps its value; `forget` turns both off.
    if (!denial)
        return *this;
    Folder folder = *this;
    folder.appControl = appControl && !denial->app && !denial->forget;
    folder.tavroDelegation = tavroDelegation && !denial->tavro && !denial->forget;
    return folder;
}

QDateTime HostState::distantPast()
{
    return QDateTime::fromMSecsSinceEpoch(-62135596800000, Qt::UTC);
}

HostState::HostState(QString server, const InstallationKey& key)
    : server(std::move(server)), installationKey(key.raw())
{}

InstallationKey HostState::key() const
{
    try {
        return InstallationKey(installationKey);
    } catch (const HostError&) {
        // Each call makes another random key here, so a caller that needs a stable one must keep
        // the result.
        return InstallationKey();
    }
}

QList<HostState::Folder> HostState::counting() const
{
    QList<Folder> result;
    result.reserve(folders.size());
    for (const Folder& folder : folders) {
        std::optional<Denial> denial;
        if (denied) {
            const auto found = denied->constFind(folder.id);
            if (found != denied->cend())
                denial = *found;
        }
        result.append(folder.counting(denial));
    }
    return result;
}
