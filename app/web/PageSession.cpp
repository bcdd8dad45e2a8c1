/*
 * Runs one embedded web page that is signed in by cookie and kept to one origin. open() works out
 * the address and the session cookie, handOver() waits until the cookie store has taken the
 * cookie, and only then does the page load. m_origin is the shared switch: navigations are judged
 * against it and none is followed without it, so end() and the destructor reset it first. m_ending
 * wakes a hand-over that is still waiting. Load results and refusals end up in the problem,
 * loading and back values, which signal only on a real change.
 */
#include "app/web/PageSession.h"

#include "app/kit/ErrorText.h"
#include "app/kit/IsAdministrator.h"
#include "app/web/LoadFailure.h"
#include "app/web/NavigationPolicy.h"
#include "app/web/PanelPage.h"
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "client/api/WebSession.h"
#include "client/async/Wakeup.h"
#include "client/documents/ServerPage.h"

#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <utility>

namespace {

QString outsideRefusal()
{
    return QStringLiteral("External sign-in and links must be opened separately in your browser.");
}

} // namespace

PageSession::PageSession(QObject* parent)
    // A profile without a storage name is off the record: it keeps everything in memory.
    : QObject(parent), m_profile(new QWebEngineProfile(this)),
      m_page(new PanelPage(
          m_profile, [this](const QUrl& url, bool mainFrame) { return decide(url, mainFrame); },
          this))
{
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // Scripts cannot open windows unasked; a window that a click asks for still arrives at
    // newWindow().
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);

    connect(m_page, &QWebEnginePage::newWindowRequested, this, &PageSession::newWindow);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &PageSession::loadingChangedTo);
    // Feature permissions asked for here are denied. The page is also the connection's context, so
    // the lambda is not called after the captured page is gone.
    connect(m_page, &QWebEnginePage::featurePermissionRequested, m_page,
            [page = m_page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(m_page, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::quotaRequested, this,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });
    // The cookie store answers only once the page's browser side exists; this makes it without
    // loading anything.
    m_page->triggerAction(QWebEnginePage::Stop);
}

PageSession::~PageSession()
{
    // Reset before the cancel, so a hand-over woken by it finds no matching origin and leaves the
    // page alone.
    m_origin.reset();
    m_ending.cancel();
    // A page must go before its profile.
    delete m_page;
}

QWebEnginePage* PageSession::page() const
{
    return m_page;
}

QCoro::Task<void> PageSession::open(const ServerPage& page, const Workspace& workspace,
                                    Cancellation cancellation)
{
    // Not a coroutine: everything up to the hand-over reads its arguments at once.
    setProblem(std::nullopt);
    // Turned on before the work that can throw; a failure there goes through fail(), which turns
    // it off again.
    setLoading(true);
    const VudiAPI& api = workspace.api();
    const Origin origin = api.origin();
    const bool admin = isAdministrator(workspace.account());
    QUrl address;
    WebSession session;
    try {
        address = page.url(origin, admin);
        session = webSession(api);
    } catch (...) {
        fail(errorText(std::current_exception()));
        // The caller still needs a task, so it gets one that does nothing. The lambda captures
        // nothing, so the coroutine does not depend on its lifetime.
        return []() -> QCoro::Task<void> {
            co_return;
        }();
    }
    // Set before the hand-over, which compares its own copy against this after the wait.
    m_origin = origin;
    return handOver(session.cookie, address, origin, std::move(cancellation));
}

QCoro::Task<void> PageSession::handOver(QNetworkCookie cookie, QUrl address, Origin origin,
                                        Cancellation cancellation)
{
    // Tells after the wait whether the session still exists; no member may be touched before that
    // check.
    const QPointer<PageSession> self(this);
    QWebEngineCookieStore* store = m_profile->cookieStore();
    auto stored = std::make_shared<Wakeup>();
    // Connected before setCookie(), so the answer cannot be missed. The signal reports other
    // cookies the store takes too, hence the comparison of name and value.
    const QMetaObject::Connection added =
        connect(store, &QWebEngineCookieStore::cookieAdded, this,
                [stored, cookie](const QNetworkCookie& seen) {
                    if (seen.name() == cookie.name() && seen.value() == cookie.value())
                        stored->fire();
                });
    // One wakeup has three sources: the cookie, the caller's cancellation and the session's end.
    // The checks after the wait tell them apart.
    const CancelHook hook = cancellation.onCancel([stored] { stored->fire(); });
    const CancelHook ended = m_ending.onCancel([stored] { stored->fire(); });
    // The cookie has no domain, so the store keeps it to the origin's host alone.
    store->setCookie(cookie, origin.url());
    // Storing is asynchronous; loading sooner could send the first request without the sign-in.
    co_await stored->wait();
    if (cancellation.isCancelled() || !self)
        co_return;
    disconnect(added);
    // The session was ended, or opened for another origin, during the wait.
    if (m_origin != origin)
        co_return;
    m_page->load(address);
}

void PageSession::end()
{
    m_origin.reset();
    // The exchange puts a fresh Cancellation in place first, so a later open() does not hook into
    // a cancelled one.
    std::exchange(m_ending, Cancellation()).cancel();
    m_page->triggerAction(QWebEnginePage::Stop);
    // The profile lives on after the session ends, so its sign-in and the traces of visited pages
    // have to be cleared explicitly.
    m_profile->cookieStore()->deleteAllCookies();
    m_profile->clearHttpCache();
    m_profile->clearAllVisitedLinks();
}

bool PageSession::decide(const QUrl& url, bool mainFrame)
{
    const NavigationTarget target =
        mainFrame ? NavigationTarget::MainFrame : NavigationTarget::SubFrame;
    // The result tells the page whether to go on. The policy gives LoadHere for new windows alone,
    // so here that case only completes the switch.
    switch (navigationDecision(url, target, m_origin)) {
    case NavigationDecision::Allow:
        return true;
    case NavigationDecision::Refuse:
        refuse();
        return false;
    case NavigationDecision::Cancel:
    case NavigationDecision::LoadHere:
        return false;
    }
    return false;
}

void PageSession::newWindow(QWebEngineNewWindowRequest& request)
{
    // Not opening it in a page (openIn) drops the new window.
    switch (navigationDecision(request.requestedUrl(), NavigationTarget::NewWindow, m_origin)) {
    case NavigationDecision::LoadHere:
        m_page->load(request.requestedUrl());
        return;
    case NavigationDecision::Refuse:
        refuse();
        return;
    case NavigationDecision::Allow:
    case NavigationDecision::Cancel:
        return;
    }
}

void PageSession::loadingChangedTo(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        setLoading(false);
        setBack(m_page->history()->canGoBack());
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // "Aborted": a navigation that was superseded, stopped or refused by the policy.
        if (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain &&
            info.errorCode() == -3)
            return;
        // The engine ends some interrupted loads as failed without any error, and a page the
        // server sent with an error status is shown as the server made it: nothing to tell,
        // but the load is over.
        if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain ||
            info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // A 404 page sent by the server, for example, ends the loading without setting a
            // problem.
            setLoading(false);
            setBack(m_page->history()->canGoBack());
            return;
        }
        // Code -105, for example, becomes "The server could not be found."
        fail(loadFailure(info.errorDomain(), info.errorCode()));
        return;
    }
}

void PageSession::refuse()
{
    fail(outsideRefusal());
}

void PageSession::fail(const QString& problem)
{
    // The problem is set first, so whoever reacts to loadingChanged() already finds it.
    setProblem(problem);
    setLoading(false);
}

void PageSession::setProblem(std::optional<QString> problem)
{
    if (m_problem == problem)
        return;
    m_problem = std::move(problem);
    Q_EMIT problemChanged();
}

void PageSession::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void PageSession::setBack(bool back)
{
    if (m_back == back)
        return;
    m_back = back;
    Q_EMIT backChanged();
}
