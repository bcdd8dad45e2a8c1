/*
 * Rules on each address a sign-in web view wants to open and takes the OAuth callback out of its
 * hands. navigate asks the coordinator: pages are let through, and the callback is refused in the
 * view but sent on by replay, whose result goes to the finished callback.
 */
#include "app/keys/OAuthSignIn.h"

#include "client/actions/FinishMcpOAuth.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

// The closing "?" makes the match end at the path: the callback path without a query, or a longer
// path that merely begins with it, is not caught.
QString signInCallbackPrefix(const Origin& origin)
{
    // Encoded as the web view's navigations are compared, so an IDN host still matches.
    return origin.text() + mcpOAuthCallbackPath() + QLatin1Char('?');
}

SignInNavigation SignInCoordinator::decide(const QUrl& url)
{
    if (url.isEmpty())
        return SignInNavigation::cancel;
    // Tested before the scheme, since an https callback would otherwise be allowed as an ordinary
    // page.
    if (url.toString(QUrl::FullyEncoded).startsWith(m_prefix)) {
        if (m_done)
            return SignInNavigation::cancel;
        // Set before the replay starts, so a second navigation to the callback is cancelled even
        // while the first is still being sent.
        m_done = true;
        return SignInNavigation::replay;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("about"))
        return SignInNavigation::allow;
    return SignInNavigation::cancel;
}

// The prefix is read from m_api, not from the parameter, which has been moved from by then. That
// works because the class declares m_api before m_coordinator.
OAuthSignIn::OAuthSignIn(std::shared_ptr<VudiAPI> api, QUrl address, Finished finished,
                         QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_address(std::move(address)),
      m_finished(std::move(finished)), m_coordinator(signInCallbackPrefix(m_api->origin()))
{}

bool OAuthSignIn::navigate(const QUrl& url)
{
    switch (m_coordinator.decide(url)) {
    case SignInNavigation::allow:
        return true;
    case SignInNavigation::replay:
        runDetached(replay(url), QStringLiteral("finishing an MCP sign-in"));
        return false;
    case SignInNavigation::cancel:
        return false;
    }
    return false;
}

void OAuthSignIn::close()
{
    m_finished(std::nullopt);
}

// The address is taken by value because navigate returns while this is still waiting. A thrown
// error counts as a failed sign-in and does not leave this function.
QCoro::Task<void> OAuthSignIn::replay(QUrl callback)
{
    QPointer<OAuthSignIn> self(this);
    const std::shared_ptr<VudiAPI> api = m_api;
    bool signedIn = false;
    try {
        signedIn = co_await finishMcpOAuth(*api, callback);
    } catch (...) {
        signedIn = false;
    }
    if (!self)
        co_return;
    // Calling a local copy keeps the function alive even if it destroys this object, and
    // m_finished with it.
    const Finished finished = m_finished;
    finished(signedIn);
}
