/*
 * Decides whether a folder may be worked in and stops the sessions that lost that permission. The
 * decision combines the closing flag, the grants in m_folders and a check of the folder on disk.
 * Pending denials are counted into m_folders by enforce(), so the grant checks read one list and
 * need not consult the denials themselves.
 */
#include "host/voda/VodaHost.h"

#include "host/files/Folders.h"
#include "host/link/VudiLink.h"
#include "host/session/SessionMeta.h"
#include "host/voda/folders/RegisteredFolders.h"

namespace {

HostError unavailable(const QString& message)
{
    return HostError(QStringLiteral("registration_disabled"), message);
}

// The folder's identity on disk still matches; an error of another kind lets the work run.
std::optional<HostError> verified(const HostState::Folder& folder)
{
    try {
        Folders::verify(folder.path, folder.canonicalId);
    } catch (const HostError& error) {
        return error;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

std::optional<HostState::Folder> VodaHost::folder(const QString& id) const
{
    for (const HostState::Folder& folder : m_folders)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

// An empty result means the work may run. The first failing check picks the refusal, and the disk
// is looked at last, once the grants are known to permit the work.
std::optional<HostError> VodaHost::allowed(const QString& folderId, bool tavro) const
{
    if (m_closing)
        return HostError(QStringLiteral("device_offline"),
                         QStringLiteral("This computer stopped hosting Voda work."));
    const std::optional<HostState::Folder> found = folder(folderId);
    if (!found)
        return unavailable(QStringLiteral("This folder is not registered on this computer."));
    if (!found->appControl)
        return unavailable(QStringLiteral("App control is off for this folder on this computer."));
    if (tavro && !found->tavroDelegation)
        return unavailable(
            QStringLiteral("Tavro delegation is off for this folder on this computer."));
    return verified(*found);
}

// Tavro delegation is not considered here, so losing that grant alone does not make enforce() stop
// a session.
bool VodaHost::sessionAllowed(const Session& session) const
{
    if (m_closing)
        return false;
    const std::optional<HostState::Folder> found = folder(session.meta().workspaceId);
    // verified() returns a refusal, so an empty result is the good case.
    return found && found->appControl && !verified(*found);
}

void VodaHost::enforce()
{
    const QMap<QString, HostState::Denial>& denials = m_registered->denials();
    for (HostState::Folder& folder : m_folders) {
        const auto denial = denials.constFind(folder.id);
        if (denial != denials.cend())
            folder = folder.counting(*denial);
    }
    // Copies: stopping a session may change the map.
    const auto sessions = m_sessions;
    for (const auto& [chatId, session] : sessions) {
        if (sessionAllowed(*session))
            continue;
        session->withdraw();
        // An idle session meets the grant check with its next prompt or answer.
        if (session->busy())
            session->stop(QJsonObject(), QStringLiteral("host"));
    }
    publish();
}

void VodaHost::publishFolders()
{
    // The stored list replaces the one that had the denials counted in, so enforce() must run
    // afterwards to apply them again.
    m_folders = m_link.state().folders;
    enforce();
}

void VodaHost::stopWork(const QString& folderId)
{
    // The copied map also shares ownership, which keeps each session alive through all three
    // calls. Unlike enforce(), this ends idle sessions too.
    const auto sessions = m_sessions;
    for (const auto& [chatId, session] : sessions) {
        if (session->meta().workspaceId != folderId)
            continue;
        session->stop(QJsonObject(), QStringLiteral("host"));
        session->abandonLaunch();
        session->end();
    }
}
