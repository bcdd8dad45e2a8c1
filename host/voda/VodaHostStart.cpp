/*
 * Starts a chat's session and answers everyone who asked for it. startSession() settles what it
 * can at once, from bad parameters to an existing session, and otherwise enters the chat in
 * m_starting and detaches prepareStart(). That coroutine syncs the folders, checks the grants,
 * prepares the folder, checks the grants again and creates the session. Both outcomes go through
 * finishStart(), which removes the entry and calls the waiting replies. As the host may be
 * destroyed while the coroutine is suspended, it is reached through a QPointer.
 */
#include "host/voda/VodaHost.h"

#include "client/async/TaskSlot.h"
#include "host/files/OffThread.h"
#include "host/link/VudiLink.h"
#include "host/session/SessionMeta.h"
#include "host/voda/PreparedFolder.h"
#include "host/voda/SessionStart.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <QFileInfo>

namespace {

HostError unavailable(const QString& message)
{
    return HostError(QStringLiteral("workspace_unavailable"), message);
}

// A failure as Vudi reads it: a HostError unchanged, anything else by its description.
HostError startFailure(const std::exception& error)
{
    if (const auto* hostError = dynamic_cast<const HostError*>(&error))
        return *hostError;
    return unavailable(QString::fromUtf8(error.what()));
}

HostError notRegistered()
{
    return HostError(QStringLiteral("registration_disabled"),
                     QStringLiteral("This folder is not registered on this computer."));
}

HostError sessionExists(const QString& message)
{
    return HostError(QStringLiteral("session_exists"), message);
}

QString startName()
{
    return QStringLiteral("session start");
}

} // namespace

void VodaHost::startSession(const QString& chatId, const QJsonObject& params, StartReply reply)
{
    std::optional<SessionStart> start;
    try {
        start = SessionStart::read(chatId, params);
    } catch (const HostError& refusal) {
        reply(refusal);
        return;
    }

    const auto running = m_starting.find(chatId);
    if (running != m_starting.end()) {
        // A repeated request for the same target joins the waiting start and gets its outcome, so
        // two preparations of one chat do not run side by side.
        if (running->second.target == start->target())
            running->second.replies.append(std::move(reply));
        else
            reply(sessionExists(QStringLiteral("This chat is being started for another folder.")));
        return;
    }

    const auto existing = m_sessions.find(chatId);
    if (existing != m_sessions.end()) {
        // A request that matches the existing session is answered from its meta without creating
        // another one, provided the grants still allow the work.
        const SessionMeta& meta = existing->second->meta();
        if (meta.workspaceId != start->workspaceId || meta.mode != start->mode)
            reply(sessionExists(
                QStringLiteral("This chat already has another session on this computer.")));
        else if (const std::optional<HostError> refusal = allowed(start->workspaceId, start->tavro))
            reply(*refusal);
        else
            reply(SessionStart::result(meta));
        return;
    }

    if (m_closing) {
        reply(HostError::stoppedHosting());
        return;
    }

    // A folder of this chat that was not restored: this version could not use it.
    const QFileInfo left(m_home + QStringLiteral("/sessions/") + chatId);
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to catch
    // that leftover as well.
    if ((left.exists() || left.isSymLink()) && !quarantine(left.filePath())) {
        reply(unavailable(
            QStringLiteral("This computer could not set aside an earlier session of this chat.")));
        return;
    }

    // The entry must exist before the coroutine is launched, because finishStart() finds the
    // replies there and gives no answer without it. The target is also read before `start` is
    // moved away on the next line.
    m_starting.emplace(chatId, Starting{start->target(), {std::move(reply)}});
    runDetached(prepareStart(QPointer<VodaHost>(this), std::move(*start)), startName());
}

QCoro::Task<void> VodaHost::prepareStart(QPointer<VodaHost> host, SessionStart start)
{
    std::optional<HostError> failure;
    try {
        // The sync comes first so that the grant check below works on the folder list it leaves; a
        // failed sync fails the start.
        co_await host->m_registered->sync();
    } catch (const std::exception& error) {
        failure = startFailure(error);
    }
    // Gone with the host: nobody waits for an answer any more.
    if (!host)
        co_return;

    // The path is copied out because the preparation and the discard must work without the host.
    QString path;
    if (!failure) {
        failure = host->allowed(start.workspaceId, start.tavro);
        const std::optional<HostState::Folder> folder = host->folder(start.workspaceId);
        if (!failure && !folder)
            failure = notRegistered();
        else if (folder)
            path = folder->path;
    }

    std::optional<PreparedFolder> prepared;
    if (!failure) {
        try {
            // The closure owns copies of the path and the start, so it does not reach into the
            // host while this coroutine waits.
            std::function<PreparedFolder()> make = [path, start] {
                return PreparedFolder::make(path, start.chatId, start.inWorktree(), start.base);
            };
            prepared = co_await OffThread<PreparedFolder>::run(std::move(make));
        } catch (const std::exception& error) {
            failure = startFailure(error);
        }
    }

    // The grants or the host may have changed while the folder was prepared.
    if (!failure) {
        failure = host ? host->allowed(start.workspaceId, start.tavro)
                       : std::optional<HostError>(HostError::stoppedHosting());
        std::shared_ptr<Session> session;
        if (!failure) {
            try {
                session = host->create(start, *prepared);
            } catch (const std::exception& error) {
                // Whatever create() throws is reported as workspace_unavailable; a HostError keeps
                // its message here but not its code.
                failure = unavailable(startFailure(error).message());
            }
        }
        if (session) {
            // From here the session uses the prepared folder, so returning now skips the discard
            // below.
            host->open(start.chatId, std::move(session));
            co_return;
        }
    }

    // A failed start leaves nothing behind that would block the next start of the chat.
    if (prepared && prepared->worktree) {
        // The worktree is discarded before the replies are called, so a caller that retries on the
        // failure does not run into it. Until then the chat stays in m_starting, and a repeated
        // request joins this failing start.
        std::function<bool()> discard = [path, prepared] {
            prepared->discard(path);
            return true;
        };
        co_await OffThread<bool>::run(std::move(discard));
    }
    if (host)
        host->finishStart(start.chatId, *failure);
}

std::shared_ptr<Session> VodaHost::create(const SessionStart& start, const PreparedFolder& folder)
{
    const HostState state = m_link.state();
    SessionMeta meta = start.meta(folder, state.server, state.deviceId,
                                  SessionMeta::secondsSince2001(m_clock.wallTime()));
    return m_factory(*this, std::move(meta), true);
}

void VodaHost::open(const QString& chatId, std::shared_ptr<Session> session)
{
    // The session is registered before the replies run, so a reply that looks the chat up finds
    // it. The callers are answered before the session.open frame is sent.
    m_sessions[chatId] = session;
    finishStart(chatId, SessionStart::result(session->meta()));
    send({{QStringLiteral("type"), QStringLiteral("session.open")},
          {QStringLiteral("chatId"), chatId}});
    publish();
}

void VodaHost::finishStart(const QString& chatId, const StartOutcome& outcome)
{
    const auto found = m_starting.find(chatId);
    // Shutdown has answered every waiting start already.
    if (found == m_starting.end())
        return;
    // The replies are moved out and the entry erased before any is called, since a reply may start
    // the same chat again and would otherwise join a start that is already over.
    const QList<StartReply> replies = std::move(found->second.replies);
    m_starting.erase(found);
    for (const StartReply& reply : replies)
        reply(outcome);
}
