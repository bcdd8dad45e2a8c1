#include "app/thismac/ThisMac.h"

#include "app/thismac/HostFailure.h"
#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "host/channel/VelquarinHostInfo.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/voda/HostThread.h"

#include <QPointer>
#include <QUrl>

namespace {

QString signInName()
{
    return QStringLiteral("This computer's device sign-in");
}

QString notSignedOut()
{
    return QStringLiteral("Not signed out on this computer: ");
}

QString unreachable()
{
    return QStringLiteral(
        "Signed out on this computer. Velquarin could not be reached: remove this "
        "device there to end its sign-in.");
}

// Vudi's approval page, opened only on the web: https, or http to this computer.
bool openable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    static const QStringList local{QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
                                   QStringLiteral("::1")};
    return url.scheme() == QLatin1String("http") && local.contains(url.host());
}

} // namespace

void ThisMac::begin(const QString& server)
{
    setError(std::nullopt);
    // The sign-in this one replaces stops here, so it neither polls on nor saves its tokens
    // over the new one's.
    m_pending.cancel();
    m_pending = Cancellation();
    runDetached(signInTask(server, m_pending), signInName());
}

QCoro::Task<void> ThisMac::signInTask(QString server, Cancellation cancellation)
{
    QPointer<ThisMac> self(this);
    std::shared_ptr<VudiLink> link;
    std::optional<QString> failed;
    try {
        const HostState fresh(trimSpacesAndTabs(server), InstallationKey());
        link = makeLink(fresh);
        setSignIn(SignIn{link, std::nullopt, std::nullopt, QString()});

        const QString version = VelquarinHostInfo::version;
        const Grant grant = co_await link->authorize(version);
        if (!self || !current(link) || cancellation.isCancelled())
            co_return;
        m_signIn->grant = grant;
        // Opened before it is told, so the step shows whether a browser page opened.
        openPage();
        Q_EMIT signInChanged();

        const HostState::Account account = co_await link->redeem(grant, cancellation);
        if (!self || !current(link))
            co_return;
        m_signIn->account = account;
        m_signIn->name = link->state().deviceName;
        Q_EMIT signInChanged();
        co_return;
    } catch (const Cancelled&) {
        co_return;
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    // A sign-in replaced or declined meanwhile writes nothing into the one on screen now.
    if (!self || (link && !current(link)) || cancellation.isCancelled())
        co_return;
    setError(failed);
    setSignIn(std::nullopt);
}

void ThisMac::openSignInPage()
{
    if (openPage())
        Q_EMIT signInChanged();
}

bool ThisMac::openPage()
{
    if (!m_signIn || !m_signIn->grant)
        return false;
    const Grant& grant = *m_signIn->grant;
    const QString page = grant.verificationURIComplete.isEmpty() ? grant.verificationURI
                                                                 : grant.verificationURIComplete;
    const QUrl url(page, QUrl::StrictMode);
    if (!openable(url))
        return false;
    // Without a browser the person opens the page by its address.
    const QString unopened = m_services.urlOpener.open(url) ? QString() : url.toString();
    if (!m_signIn || m_signIn->unopenedPage == unopened)
        return false;
    m_signIn->unopenedPage = unopened;
    return true;
}

void ThisMac::setSignInName(const QString& name)
{
    if (!m_signIn)
        return;
    m_signIn->name = name;
    Q_EMIT signInChanged();
}

QCoro::Task<void> ThisMac::accept()
{
    if (!m_signIn || m_accepting)
        co_return;
    QPointer<ThisMac> self(this);
    const std::shared_ptr<VudiLink> link = m_signIn->link;
    const QString trimmed = trimSpacesAndTabs(m_signIn->name);
    const std::optional<QString> name =
        trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    setAccepting(true);
    std::optional<QString> failed;
    try {
        co_await link->confirm(name);
    } catch (const Cancelled&) {
        // The link closed: this controller is going away.
        throw;
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    if (!self)
        co_return;
    setAccepting(false);
    // A sign-in declined or replaced while Vudi confirmed it was withdrawn: it never hosts.
    if (!current(link))
        co_return;
    if (failed) {
        // The acceptance step stays, to try again or decline.
        setError(*failed);
        co_return;
    }
    const HostState accepted = link->state();
    setState(accepted);
    setSignIn(std::nullopt);
    std::unique_ptr<VudiLink> hostLink;
    try {
        hostLink = makeHostLink(accepted);
    } catch (const std::exception& failure) {
        setError(failureText(failure));
        co_return;
    }
    co_await run(std::move(hostLink));
}

QCoro::Task<void> ThisMac::decline()
{
    m_pending.cancel();
    if (!m_signIn)
        co_return;
    QPointer<ThisMac> self(this);
    const std::shared_ptr<VudiLink> link = m_signIn->link;
    setSignIn(std::nullopt);
    // Declining says nothing, even when Vudi was not told; the link throws only once closed.
    co_await link->signOut();
    if (self)
        co_await reloadState();
}

QCoro::Task<void> ThisMac::signOut()
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    // The host's link is ended with its thread, so its sign-in is read first and ended after
    // the shutdown by a link of its own.
    const std::optional<HostState> latest = co_await readHostState();
    if (!self)
        co_return;
    co_await shutdown();
    if (!self)
        co_return;
    std::optional<HostState> signedIn = latest;
    if (!signedIn)
        signedIn = co_await loadSaved();
    if (!self)
        co_return;

    SignOutResult result;
    if (signedIn) {
        std::unique_ptr<VudiLink> link;
        try {
            link = makeLink(*signedIn);
        } catch (const std::exception&) {
            result.local = std::current_exception();
        }
        if (link)
            result = co_await link->signOut();
        if (!self)
            co_return;
    }
    if (result.local) {
        try {
            std::rethrow_exception(result.local);
        } catch (const std::exception& failure) {
            setError(notSignedOut() + failureText(failure));
        }
    } else if (!result.revoked) {
        setError(unreachable());
    }
    co_await reloadState();
}
