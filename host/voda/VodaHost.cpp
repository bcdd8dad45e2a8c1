/*
 * Builds, runs and takes down the host of one sign-in. Construction checks the sign-in, locks the
 * home, wires up the channel and gateway and loads the saved sessions from disk; start() then
 * connects. Changes of the channel's state drive the folder sync and detach the sessions. Shutdown
 * collects one report per session or a time-out before it tears everything down. Since the host
 * may be deleted while a coroutine waits, those coroutines work on copies, shared state or a
 * QPointer afterwards.
 */
#include "host/voda/VodaHost.h"

#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "host/channel/Wire.h"
#include "host/gateway/Gateway.h"
#include "host/link/VudiLink.h"
#include "host/runtime/PiExtension.h"
#include "host/session/SessionMeta.h"
#include "host/store/HomeLock.h"
#include "host/store/HostPaths.h"
#include "host/voda/ShutdownAnswer.h"
#include "host/voda/VodaHostFolders.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <cstdio>
#include <qcorotimer.h>

namespace {

QString stopped()
{
    return QStringLiteral("Stopped");
}

QString timeOutName()
{
    return QStringLiteral("host shutdown time-out");
}

QString installName()
{
    return QStringLiteral("agent runtime install");
}

QString get()
{
    return QStringLiteral("GET");
}

QString extensionRoute()
{
    return QStringLiteral("/api/voda/device/pi-extension");
}

// A shutdown's one answer: the first of the time-out, no sessions and the last report.
struct HostShutdown : ShutdownAnswer
{
    // Sessions asked to shut down that have not reported yet.
    int waiting = 0;
    bool allClean = true;
};

// A sync's failure is recorded with the folders it concerns.
QCoro::Task<void> syncQuietly(RegisteredFolders& folders)
{
    try {
        co_await folders.sync();
    } catch (const Cancelled&) {
        // Passed on ahead of the general handler, so a cancelled sync is not swallowed like a
        // failed one.
        throw;
    } catch (const std::exception&) {
    }
}

} // namespace

const QStringList& VodaHost::capabilities()
{
    static const QStringList list{
        QStringLiteral("replication"),      QStringLiteral("control"),
        QStringLiteral("controller.apple"), QStringLiteral("files"),
        QStringLiteral("sessions.start"),   QStringLiteral("sessions.start.config"),
        QStringLiteral("tavro.delegation"),
    };
    return list;
}

VodaHost::VodaHost(VudiLink& link, QString version, Session::Factory factory, Clock& clock,
                   Channel::Draw draw, QObject* parent)
    : QObject(parent), m_link(link), m_version(std::move(version)), m_home(HostPaths::home()),
      m_factory(std::move(factory)), m_clock(clock)
{
    installer = [](QString home) {
        return PiRuntime::ensure(std::move(home));
    };
    const HostState state = link.state();
    if (!state.accepted())
        throw HostError(
            QStringLiteral("not_accepted"),
            QStringLiteral("This sign-in was not accepted on this computer. Sign in again."));
    // Must come before restore(), which deletes temporaries and moves folders and so needs the
    // home to itself.
    HomeLock::acquire(m_home);

    m_folders = state.folders;
    m_folderHost = std::make_unique<VodaHostFolders>(*this);
    m_registered = std::make_unique<RegisteredFolders>(*m_folderHost);

    m_channel = std::make_unique<Channel>(link, m_version, capabilities(), clock, std::move(draw));
    m_gateway = std::make_unique<Gateway>(link, *this, clock);

    connect(m_channel.get(), &Channel::frameReceived, this, &VodaHost::handle);
    connect(m_channel.get(), &Channel::stateChanged, this, &VodaHost::stateChanged);
    connect(m_channel.get(), &Channel::revoked, this, &VodaHost::revoked);
    // The channel dies with the host, so the summaries it asks for never outlive it.
    m_channel->sessions = [this] {
        QList<QJsonObject> summaries;
        for (const auto& [chatId, session] : m_sessions)
            summaries.append(session->hello());
        return summaries;
    };

    // The grants are applied after the sessions are loaded, so that they cover the restored ones
    // as well.
    restore(state.server, state.deviceId);
    enforce();
}

VodaHost::~VodaHost()
{
    // The channel goes after this body, and what it says on its way out no longer concerns us.
    m_channel->disconnect(this);
    // The callback walks m_sessions, so it is emptied before the map is.
    m_channel->sessions = {};
    // Sessions leave before the gateway that holds their keys.
    for (const auto& [chatId, session] : m_sessions)
        if (m_gateway)
            m_gateway->keys().unregister(*session);
    m_sessions.clear();
}

// Sorts the entries of the sessions folder three ways: unreadable or misnamed ones go to
// quarantine, those of another server or device stay untouched, and the rest are handed to the
// factory.
void VodaHost::restore(const QString& server, const QString& deviceId)
{
    const QString folder = m_home + QStringLiteral("/sessions");
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::Files | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot,
                                                       QDir::Unsorted);
    int setAside = 0;
    for (const QString& name : entries) {
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString entry = folder + QLatin1Char('/') + name;
        // Left by a host killed while it wrote the record or the agent's files; the home's lock
        // keeps every other writer out.
        HostPaths::discardTemporaries(entry);
        HostPaths::discardTemporaries(entry + QStringLiteral("/pi"));
        QFile file(entry + QStringLiteral("/meta.json"));
        std::optional<SessionMeta> meta;
        if (file.open(QIODevice::ReadOnly))
            meta = SessionMeta::decode(file.readAll());
        // A record without a format counts as format 1. The chat id must equal the folder's name,
        // so no two folders can claim the same chat.
        if (!meta || meta->format.value_or(1) > SessionMeta::currentFormat ||
            !Wire::validId(meta->chatId) || meta->chatId != name) {
            // Only entries that really moved are counted, as the message below says where to find
            // them.
            if (quarantine(entry))
                ++setAside;
            continue;
        }
        if (meta->server != server || meta->deviceId != deviceId)
            continue;
        try {
            // Copied first, because the record is moved into the factory on the next line.
            const QString chatId = meta->chatId;
            std::shared_ptr<Session> session = m_factory(*this, std::move(*meta), false);
            if (session)
                m_sessions.emplace(chatId, std::move(session));
        } catch (const std::exception&) {
            // Left where it is: a later version, or a repaired folder, may still read it.
        }
    }
    if (setAside > 0)
        m_lastError = QString::number(setAside) +
                      QStringLiteral(" session folder(s) this version cannot read were set aside "
                                     "in ") +
                      m_home + QStringLiteral("/quarantine.");
}

// The time in seconds is added to the name to keep it apart from an earlier folder of the same
// chat: "sessions/abc" at 1700000000 becomes "quarantine/abc-1700000000". A failed rename leaves
// the entry where it was and gives false.
bool VodaHost::quarantine(const QString& entry)
{
    const QString target = m_home + QStringLiteral("/quarantine");
    try {
        HostPaths::directory(target);
    } catch (const std::exception&) {
        return false;
    }
    const QString name = entry.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty) +
                         QLatin1Char('-') + QString::number(m_clock.wallTime().toSecsSinceEpoch());
    return std::rename(QFile::encodeName(entry).constData(),
                       QFile::encodeName(target + QLatin1Char('/') + name).constData()) == 0;
}

void VodaHost::start()
{
    m_channel->start();
}

void VodaHost::stop()
{
    m_channel->stop(stopped());
}

void VodaHost::stopAll()
{
    for (const auto& [chatId, session] : m_sessions)
        session->stop(QJsonObject(), QStringLiteral("host"));
}

// Every state but online counts as a lost connection: the sessions detach and half-received
// commands are dropped. Only a stopped channel's reason, if it has one, becomes the last error.
void VodaHost::stateChanged(const ChannelState& state)
{
    if (state.is(ChannelState::Kind::online)) {
        runDetached(syncQuietly(*m_registered), QStringLiteral("folder sync"));
    } else {
        for (const auto& [chatId, session] : m_sessions)
            session->detach();
        m_commandChunks.clear();
        if (state.is(ChannelState::Kind::stopped) && !state.reason().isEmpty())
            m_lastError = state.reason();
    }
    publish();
}

// Marks the host as closing before it touches the sessions. The channel, the gateway and the
// session map are left standing here; teardown() is what removes them.
void VodaHost::revoked()
{
    m_closing = true;
    for (const auto& [chatId, session] : m_sessions) {
        session->withdraw();
        session->stop(QJsonObject(), QStringLiteral("host"));
    }
}

// The result is true only if every session reports clean in time. With two sessions reporting true
// and then false, waiting goes from 2 to 1 to 0, allClean ends false and so does the answer. The
// answer is shared with the timer and the reports, so one that comes late still finds it alive and
// changes nothing.
QCoro::Task<bool> VodaHost::shutdown(std::chrono::milliseconds timeout)
{
    auto answer = std::make_shared<HostShutdown>();
    runDetached(ShutdownAnswer::expire(m_clock, timeout, answer), timeOutName());

    m_closing = true;
    // The map is emptied before the first reply runs, so a reply that reaches back into it cannot
    // disturb this loop.
    for (const auto& [chatId, start] : std::exchange(m_starting, {}))
        for (const StartReply& reply : start.replies)
            reply(HostError::stoppedHosting());
    if (m_sessions.empty()) {
        // With no session there is no report to bring the count to zero, so the answer is given
        // here.
        answer->give(true);
    } else {
        // Set in full before the first session is asked: one that reports at once would otherwise
        // bring the count to zero too early.
        answer->waiting = int(m_sessions.size());
        // Copies: a report may come while the map changes.
        const auto sessions = m_sessions;
        for (const auto& [chatId, session] : sessions)
            session->shutdown([answer](bool clean) {
                answer->allClean = answer->allClean && clean;
                if (--answer->waiting == 0)
                    answer->give(answer->allClean);
            });
    }

    // The host may be deleted during the waits below, so its members are touched afterwards only
    // through this check.
    QPointer<VodaHost> self(this);
    co_await answer->given.wait();
    // The last report comes from inside a session's own callback, which must return before the
    // session goes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (self)
        teardown();
    co_return bool(answer->clean);
}

// Keys are taken back while the gateway still exists. From here on m_gateway is null, which is why
// the key and port methods test it.
void VodaHost::teardown()
{
    m_channel->stop(stopped());
    if (m_gateway) {
        m_gateway->close();
        for (const auto& [chatId, session] : m_sessions)
            m_gateway->keys().unregister(*session);
    }
    m_sessions.clear();
    // The gateway may be inside one of its own callbacks; it goes when the loop comes back.
    if (m_gateway)
        m_gateway.release()->deleteLater();
    publish();
}

// Callers share one install. A successful one stays in m_installing and serves later calls without
// running again; a failed one is cleared, so the next call tries anew.
QCoro::Task<PiRuntime> VodaHost::runtime()
{
    if (!m_installing) {
        m_installing = std::make_shared<Install>();
        runDetached(install(installer, m_home, m_installing), installName());
    }
    // An own reference keeps the install alive if the host goes or another waiter clears the
    // member.
    std::shared_ptr<Install> current = m_installing;
    QPointer<VodaHost> self(this);
    co_await current->done.wait();
    if (current->error) {
        // Several waiters wake from one failure, and a new install may have begun before the last
        // of them runs. The comparison keeps a late waiter from dropping the newer one.
        if (self && m_installing == current)
            m_installing.reset();
        std::rethrow_exception(current->error);
    }
    co_return PiRuntime(*current->runtime);
}

// Static and given its own copies, so it can finish without the host.
QCoro::Task<void> VodaHost::install(Installer installer, QString home,
                                    std::shared_ptr<Install> install)
{
    try {
        install->runtime = co_await installer(home);
    } catch (...) {
        // Kept for the waiters instead of thrown, as a throw here would leave the latch shut and
        // them waiting.
        install->error = std::current_exception();
    }
    // Opened last, so whoever wakes finds either the runtime or the error already set.
    install->done.open();
}

QCoro::Task<QString> VodaHost::extensionPath()
{
    const QString given = qEnvironmentVariable("VELQUARIN_PI_EXTENSION");
    if (!given.isEmpty())
        co_return given;
    // Copied before the wait, so that no member is read after it.
    const QString home = m_home;
    const QJsonObject answer = co_await m_link.device(get(), extensionRoute());
    co_return PiExtension::install(answer, home);
}

QCoro::Task<void> VodaHost::syncFolders()
{
    co_await m_registered->sync();
}

void VodaHost::send(const QJsonObject& frame)
{
    m_channel->send(frame, true);
}

void VodaHost::sendEncoded(QByteArray text)
{
    m_channel->sendEncoded(std::move(text), true);
}

bool VodaHost::replicates() const
{
    return m_channel->agreed().contains(QStringLiteral("replication"));
}

bool VodaHost::online() const
{
    return m_channel->state().is(ChannelState::Kind::online);
}

void VodaHost::publish()
{
    Q_EMIT changed(snapshot());
}

void VodaHost::enterKeys(Session& session, const QString& modelKey, const QString& internalKey)
{
    // After shutdown there is no gateway left to hold the keys, and the call does nothing.
    if (m_gateway)
        m_gateway->keys().enter(session, modelKey, internalKey);
}

void VodaHost::unregister(Session& session)
{
    if (m_gateway)
        m_gateway->keys().unregister(session);
}

std::optional<quint16> VodaHost::gatewayPort() const
{
    if (!m_gateway)
        return std::nullopt;
    return m_gateway->port();
}
