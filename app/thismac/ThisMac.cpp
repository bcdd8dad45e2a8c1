#include "app/thismac/ThisMac.h"

#include "app/thismac/HostFailure.h"
#include "client/async/Cancelled.h"
#include "host/channel/VelquarinHostInfo.h"
#include "host/link/VudiLink.h"
#include "host/store/HostPaths.h"
#include "host/store/Keychain.h"
#include "host/voda/HostThread.h"
#include "host/voda/VodaHost.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <QPointer>

namespace {

QString lateShutdown()
{
    return QStringLiteral("Some of Pi's processes may still be running.");
}

QCoro::Task<void> flushOnHost(VodaHost& host, std::shared_ptr<std::optional<QString>> failure)
{
    *failure = co_await host.registered().flush();
}

} // namespace

ThisMac::ThisMac(ThisMacServices services, QObject* parent)
    : QObject(parent), m_services(std::move(services)),
      m_startsAtLogin(m_services.loginItem.enabled())
{}

ThisMac::~ThisMac()
{
    // Cleared first, so that the cancelled sign-in task finds nothing of its own to write.
    m_signIn.reset();
    m_pending.cancel();
    // The tasks holding a link resume here with Cancelled and leave without touching this.
    m_closing.cancel();
}

QCoro::Task<void> ThisMac::start()
{
    QPointer<ThisMac> self(this);
    const std::optional<HostState> saved = co_await loadSaved();
    if (!self)
        co_return;
    setState(saved);
    try {
        HostPaths::lock();
    } catch (const std::exception& failure) {
        m_unlocking.cancel();
        setError(failureText(failure));
        co_return;
    }
    // Waited for by `m_unlocking` when the keyring is locked.
    if (!m_unreadable)
        co_await resume(saved);
}

QCoro::Task<std::optional<HostState>> ThisMac::loadSaved()
{
    QPointer<ThisMac> self(this);
    std::optional<HostState> saved;
    std::optional<HostError> unreadable;
    try {
        saved = co_await HostPaths::load(m_services.secrets);
    } catch (const HostError& refused) {
        unreadable = refused;
    }
    if (!self)
        co_return std::nullopt;
    const bool locked = unreadable && unreadable->code() == QLatin1String("keyring_locked");
    // A sign-in readable again is the state before the refusal goes: the other way round,
    // listeners would see a signed-out computer in between, and offer a new sign-in.
    if (!unreadable && m_unreadable)
        setState(saved);
    setUnreadable(std::move(unreadable));
    if (locked) {
        m_unlocking.start(
            [this](Cancellation cancellation) { return resumeOnceUnlocked(cancellation); });
    }
    co_return saved;
}

QCoro::Task<void> ThisMac::resumeOnceUnlocked(Cancellation cancellation)
{
    // Hears the keyring's lock change rather than asking the person again: the launch asked
    // once, and the account's own retry or the desktop may unlock it.
    co_await Keychain::unlocked(m_services.secrets, QString(), cancellation);
    const std::optional<HostState> saved = co_await loadSaved();
    // A keyring locked again meanwhile has started a new wait; this one ends.
    cancellation.check();
    if (m_unreadable)
        co_return;
    setState(saved);
    co_await resume(saved);
}

QCoro::Task<void> ThisMac::resume(std::optional<HostState> saved)
{
    // Both run at once, neither waiting for the other.
    QCoro::Task<void> withdrawal = withdrawPending();
    QCoro::Task<void> decision = launch(saved.value_or(HostState()));
    co_await std::move(withdrawal);
    co_await std::move(decision);
}

QCoro::Task<void> ThisMac::withdrawPending()
{
    try {
        co_await VudiLink::dropPending(m_services.secrets, m_services.clock, m_services.tls,
                                       m_closing);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> ThisMac::launch(HostState saved)
{
    if (!saved.signedIn())
        co_return;
    std::unique_ptr<VudiLink> link;
    try {
        // Not saved: this sign-in lives in "host.json", which the withdrawal below clears.
        link = saved.confirmedAt ? makeHostLink(saved) : makeLink(saved, false);
    } catch (const std::exception&) {
        // A saved server address that is no longer acceptable: nothing is hosted, silently.
        co_return;
    }
    if (saved.confirmedAt) {
        co_await run(std::move(link));
        co_return;
    }
    QPointer<ThisMac> self(this);
    co_await link->signOut();
    if (!self)
        co_return;
    try {
        co_await HostPaths::save(m_services.secrets, link->state(), false);
    } catch (const std::exception&) {
        // Withdrawn at Vudi all the same; the next launch tries to remove it again.
    }
    if (self)
        co_await reloadState();
}

std::unique_ptr<VudiLink> ThisMac::makeLink(const HostState& state, bool saves) const
{
    auto link = std::make_unique<VudiLink>(state, m_services.secrets, m_services.clock, saves,
                                           m_services.tls);
    link->closeWith(m_closing);
    return link;
}

std::unique_ptr<VudiLink> ThisMac::makeHostLink(const HostState& state) const
{
    // The host's thread keeps time by the real clock: a test's manual clock belongs to its own
    // thread.
    return std::make_unique<VudiLink>(state, m_services.secrets, Clock::system(), true,
                                      m_services.tls);
}

QCoro::Task<void> ThisMac::run(std::unique_ptr<VudiLink> link)
{
    if (m_host || m_building)
        co_return;
    QPointer<ThisMac> self(this);
    m_building = true;
    std::unique_ptr<HostThread> thread;
    std::optional<QString> failed;
    try {
        const QString version = VelquarinHostInfo::version;
        thread = co_await HostThread::create(std::move(link), version, m_services.sessions,
                                             m_services.clock);
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    if (!self)
        co_return;
    m_building = false;
    if (failed) {
        setError(*failed);
        co_return;
    }
    HostThread* raw = thread.get();
    connect(raw, &HostThread::changed, this,
            [this, raw](const VodaHostStatus& status) { take(raw, status); });
    m_host = std::move(thread);
    setStatus(m_host->status());
    m_host->start();
}

void ThisMac::take(HostThread* from, const VodaHostStatus& status)
{
    // A late status of a host that was shut down would overwrite the empty one.
    if (from == m_host.get())
        setStatus(status);
}

void ThisMac::retire(std::unique_ptr<HostThread> host)
{
    disconnect(host.get(), nullptr, this, nullptr);
    HostThread* old = host.release();
    // Deleting a host whose thread still runs would wait for it on this thread.
    old->setParent(this);
    if (old->isFinished())
        old->deleteLater();
    else
        connect(old, &HostThread::finished, old, &QObject::deleteLater);
}

QCoro::Task<void> ThisMac::shutdown()
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    HostThread* thread = m_host.get();
    const std::chrono::milliseconds timeout = shutdownTimeout;
    const bool clean = co_await thread->shutdown(timeout);
    if (!self || m_host.get() != thread)
        co_return;
    retire(std::move(m_host));
    setStatus(VodaHostStatus());
    // Announced once the host is dropped, so the alert's listeners see nothing hosted.
    if (!clean)
        setError(lateShutdown());
}

QCoro::Task<std::optional<QString>> ThisMac::flush()
{
    if (!m_host)
        co_return std::nullopt;
    auto failure = std::make_shared<std::optional<QString>>();
    std::function<QCoro::Task<void>(VodaHost&)> work = [failure](VodaHost& host) {
        return flushOnHost(host, failure);
    };
    try {
        co_await m_host->runTask(std::move(work));
    } catch (const std::exception&) {
        // The host is gone, and with it what it had to save.
        co_return std::nullopt;
    }
    co_return *failure;
}

void ThisMac::setStartsAtLogin(bool on)
{
    std::optional<QString> failed;
    try {
        m_services.loginItem.setEnabled(on);
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    // The switch shows what the desktop holds before the alert is announced.
    setStartsAtLoginShown(m_services.loginItem.enabled());
    if (failed)
        setError(*failed);
}

QCoro::Task<std::optional<HostState>> ThisMac::readHostState()
{
    if (!m_host)
        co_return std::nullopt;
    auto latest = std::make_shared<std::optional<HostState>>();
    std::function<void(VodaHost&)> read = [latest](VodaHost& host) {
        *latest = host.link().state();
    };
    try {
        co_await m_host->run(std::move(read));
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    co_return *latest;
}

QCoro::Task<void> ThisMac::refreshState()
{
    QPointer<ThisMac> self(this);
    const std::optional<HostState> latest = co_await readHostState();
    if (self && latest)
        setState(*latest);
}

QCoro::Task<void> ThisMac::reloadState()
{
    QPointer<ThisMac> self(this);
    const std::optional<HostState> loaded = co_await loadSaved();
    if (self)
        setState(loaded);
}

bool ThisMac::accepted() const
{
    return m_state && m_state->accepted();
}

int ThisMac::running() const
{
    return int(std::count_if(m_status.sessions.cbegin(), m_status.sessions.cend(),
                             [](const VodaHostSessionStatus& session) { return session.running; }));
}

void ThisMac::stopAll()
{
    if (m_host)
        m_host->stopAll();
}

int ThisMac::busy() const
{
    return int(std::count_if(m_status.sessions.cbegin(), m_status.sessions.cend(),
                             [](const VodaHostSessionStatus& session) { return session.busy; }));
}

std::optional<QString> ThisMac::unreadable() const
{
    if (!m_unreadable)
        return std::nullopt;
    return m_unreadable->message();
}

void ThisMac::setUnreadable(std::optional<HostError> unreadable)
{
    if (m_unreadable == unreadable)
        return;
    m_unreadable = std::move(unreadable);
    Q_EMIT unreadableChanged();
}

void ThisMac::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void ThisMac::setState(std::optional<HostState> state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void ThisMac::setStatus(VodaHostStatus status)
{
    if (m_status == status)
        return;
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

void ThisMac::setStartsAtLoginShown(bool on)
{
    if (m_startsAtLogin == on)
        return;
    m_startsAtLogin = on;
    Q_EMIT startsAtLoginChanged();
}

void ThisMac::setSignIn(std::optional<SignIn> signIn)
{
    m_signIn = std::move(signIn);
    Q_EMIT signInChanged();
}

void ThisMac::setAccepting(bool accepting)
{
    if (m_accepting == accepting)
        return;
    m_accepting = accepting;
    Q_EMIT acceptingChanged();
}

bool ThisMac::current(const std::shared_ptr<VudiLink>& link) const
{
    return m_signIn && m_signIn->link == link;
}
