/*
 * Runs the actions on one MCP connection and keeps the record its page shows. Each start method
 * launches a coroutine detached; the coroutine hands its request to the activity, whose busy,
 * problem and done changes all come out as changed(). An answer replaces the record only if it
 * carries the same id. Signing in has two halves: askSignIn() publishes the provider's page
 * through signInChanged(), and finished() ends it with the outcome. The view may be deleted during
 * a wait, so the coroutines test a QPointer before they touch members again.
 */
#include "app/keys/McpConnectionView.h"

#include "client/actions/KeyListRequest.h"
#include "client/actions/McpAction.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString idKey()
{
    return QStringLiteral("id");
}

QString authKey()
{
    return QStringLiteral("auth");
}

VudiError noSignInPage()
{
    return VudiError(QStringLiteral("The server did not return a sign-in page."));
}

// The provider's page from the answer; only an https page is opened.
QUrl signInAddress(const Record& answer)
{
    // Empty text and a malformed address are invalid under strict parsing, and plain http fails
    // the scheme test. The throw leaves askSignIn() before a sign-in page is published, so no
    // sheet opens.
    const QUrl url(answer.text(QStringLiteral("authorizationUrl")), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        throw noSignInPage();
    return url;
}

QString signInFailed()
{
    return QStringLiteral("Sign-in could not be completed. Start sign-in again.");
}

QString checkedText()
{
    return QStringLiteral("Checked");
}

QString disconnectedText()
{
    return QStringLiteral("Disconnected");
}

} // namespace

McpConnectionView::McpConnectionView(KeysRequest context, Record connection, Callback changed,
                                     std::function<void()> leave, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_connection(std::move(connection)),
      m_changed(std::move(changed)), m_leave(std::move(leave))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &McpConnectionView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &McpConnectionView::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &McpConnectionView::changed);
}

QString McpConnectionView::status() const
{
    return McpAction::status(m_connection);
}

QString McpConnectionView::transport() const
{
    // Every value other than "sse" reads as Streamable HTTP, an empty one included.
    return m_connection.text(QStringLiteral("transport")) == QLatin1String("sse")
               ? QStringLiteral("SSE")
               : QStringLiteral("Streamable HTTP");
}

QString McpConnectionView::authentication() const
{
    const QString auth = m_connection.text(authKey());
    if (auth == QLatin1String("oauth"))
        return QStringLiteral("OAuth sign-in");
    if (auth == QLatin1String("token"))
        return QStringLiteral("Bearer token");
    if (auth == QLatin1String("none"))
        return QStringLiteral("No authentication");
    // An unknown kind gives empty text, so the page shows the label without a value.
    return {};
}

std::optional<QString> McpConnectionView::signInTitle() const
{
    // Only "oauth" has a sign-in to start: with status "connected" the title is "Sign in again",
    // with another status it is "Sign in", and for "token" there is none.
    if (m_connection.text(authKey()) != QLatin1String("oauth"))
        return std::nullopt;
    return m_connection.text(QStringLiteral("status")) == QLatin1String("connected")
               ? QStringLiteral("Sign in again")
               : QStringLiteral("Sign in");
}

bool McpConnectionView::offersForget() const
{
    // Compared with "none" alone, so a kind that authentication() does not know is offered the
    // button too.
    return m_connection.text(authKey()) != QLatin1String("none");
}

QString McpConnectionView::removeTitle() const
{
    return QStringLiteral("Remove ") + m_connection.text(QStringLiteral("name")) + QLatin1Char('?');
}

QString McpConnectionView::forgetTitle() const
{
    return QStringLiteral("Forget the saved sign-in for ") +
           m_connection.text(QStringLiteral("name")) + QLatin1Char('?');
}

QString McpConnectionView::forgetMessage() const
{
    if (m_connection.text(authKey()) == QLatin1String("token"))
        return QStringLiteral(
            "The saved token is deleted. Chats lose its tools until you enter a token again.");
    return QStringLiteral(
        "Velquarin deletes its tokens. Chats lose its tools until you sign in again.");
}

void McpConnectionView::startTest()
{
    runDetached(test(), QStringLiteral("testing an MCP connection"));
}

void McpConnectionView::startForget()
{
    runDetached(forget(), QStringLiteral("forgetting an MCP sign-in"));
}

void McpConnectionView::startSignIn()
{
    runDetached(signInNow(), QStringLiteral("starting an MCP sign-in"));
}

void McpConnectionView::startRemove()
{
    runDetached(remove(), QStringLiteral("removing an MCP connection"));
}

QCoro::Task<void> McpConnectionView::test()
{
    co_await act(true, checkedText());
}

QCoro::Task<void> McpConnectionView::forget()
{
    co_await act(false, disconnectedText());
}

QCoro::Task<void> McpConnectionView::act(bool test, QString doneText)
{
    // A press while another action runs is dropped, not queued.
    if (busy())
        co_return;
    QPointer<McpConnectionView> self(this);
    const std::optional<QString> doneLine = doneText;
    const ScreenActivity::Work work = [this, test] {
        return sendAction(test);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, doneLine, work);
    // The outcome is not looked at: the list is reloaded after a failed action as well as after a
    // successful one, provided the view still exists.
    if (!self)
        co_return;
    // The copy lives in this coroutine's frame. If the callback is a coroutine lambda, its
    // captures live in the function object, and m_changed would be destroyed with the view while
    // the list is still loading.
    const Callback changedCallback = m_changed;
    co_await changedCallback();
}

QCoro::Task<void> McpConnectionView::sendAction(bool test)
{
    const McpAction action = test ? McpAction::test() : McpAction::disconnect();
    // The request and the client are held by this frame, so the send can finish even if the view
    // is deleted meanwhile; the answer is then discarded.
    const Change request = action.change(m_connection);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<McpConnectionView> self(this);
    const Record answer = co_await request.send(*api);
    if (self)
        take(answer);
}

void McpConnectionView::take(const Record& answer)
{
    const Record connection = answer.object(QStringLiteral("connection"));
    // An answer for another id, or one without a connection, must not replace the record, since
    // later requests are built from it.
    if (connection.text(idKey()) != m_connection.text(idKey()))
        return;
    m_connection = connection;
    Q_EMIT changed();
}

QCoro::Task<void> McpConnectionView::signInNow()
{
    if (busy())
        co_return;
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this] {
        return askSignIn();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
}

QCoro::Task<void> McpConnectionView::askSignIn()
{
    const Change request = McpAction::signIn().change(m_connection);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<McpConnectionView> self(this);
    const Record answer = co_await request.send(*api);
    const QUrl url = signInAddress(answer);
    if (!self)
        co_return;
    m_signIn = SignInPage{TextRules::newUuid(), url};
    Q_EMIT signInChanged();
}

QCoro::Task<void> McpConnectionView::finished(std::optional<bool> signedIn)
{
    QPointer<McpConnectionView> self(this);
    // Cleared before the signal and before any wait: the page reads signIn() to decide whether to
    // close its sheet, and the closing sheet reads it to decide whether to call here again.
    m_signIn.reset();
    Q_EMIT signInChanged();
    // True clears the problem and false sets the failure line. None, a sheet closed by the person,
    // leaves the problem line as it was.
    if (signedIn)
        m_activity.setProblem(*signedIn ? std::nullopt : std::optional<QString>(signInFailed()));
    co_await reload();
    if (!self)
        co_return;
    const Callback changedCallback = m_changed;
    co_await changedCallback();
}

QCoro::Task<void> McpConnectionView::saved(std::optional<QString> note)
{
    QPointer<McpConnectionView> self(this);
    // A note is shown as the page's problem, and a save without a note clears the earlier one. The
    // list is reloaded first, then this record.
    m_activity.setProblem(note);
    const Callback changedCallback = m_changed;
    co_await changedCallback();
    if (!self)
        co_return;
    co_await reload();
}

QCoro::Task<void> McpConnectionView::reload()
{
    // The whole list is fetched and this connection picked out by id. The load asks to keep the
    // old problem, because finished() and saved() may have set one just before.
    const Change request = KeyListRequest::mcpConnections();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        takeReloaded(answer);
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::oldProblem, request, m_context.api,
                         take);
}

void McpConnectionView::takeReloaded(const Record& answer)
{
    for (const Record& connection : answer.records(QStringLiteral("connections"))) {
        // If the id is no longer in the list, the loop ends without a match and the last known
        // record stays, with no signal.
        if (connection.text(idKey()) == m_connection.text(idKey())) {
            m_connection = connection;
            Q_EMIT changed();
            return;
        }
    }
}

QCoro::Task<void> McpConnectionView::remove()
{
    if (busy() || m_gone)
        co_return;
    QPointer<McpConnectionView> self(this);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this] {
        return sendRemove();
    };
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    // A failed removal returns with m_gone unset, so the person can try again.
    if (!self || outcome.failure)
        co_return;
    // Gone on the server: a second press before the page closes has nothing to send.
    m_gone = true;
    Q_EMIT changed();
    // Both callbacks are copied before the wait, because the list reload may delete this view.
    // leave() is then called from the copy, and no member is read after the wait.
    const Callback changedCallback = m_changed;
    const std::function<void()> leave = m_leave;
    co_await changedCallback();
    leave();
}

QCoro::Task<void> McpConnectionView::sendRemove()
{
    const Change request = McpAction::remove().change(m_connection);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
}
