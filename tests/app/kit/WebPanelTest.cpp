/*
 * Runs web panels against a fake server to check how a server page is opened, kept on its origin
 * and explained when it fails. PageSession::open hands over the session cookie and then loads the
 * page; from there loading(), problem() and the page's URL tell how it went. WebPanel and
 * WebPanelWidget put such a session behind a panel. The engine works through the event loop, so
 * the tests wait for a state before they check it, and trustFakeVudi is called on a page before it
 * loads from that server.
 */
#include "app/web/WebPanel.h"
#include "app/kit/Problem.h"
#include "app/web/LoadFailure.h"
#include "app/web/PageSession.h"
#include "app/web/WebPanelWidget.h"
#include "client/documents/ServerPage.h"
#include "tests/app/FakeVudiPages.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QToolButton>
#include <QWebEnginePage>

namespace {

using FakeVudiPages::html;
using FakeVudiPages::trustFakeVudi;

const QString outside =
    QStringLiteral("External sign-in and links must be opened separately in your browser.");

QString evaluate(QWebEnginePage* page, const QString& script)
{
    // The answer comes through a callback in the event loop, so an empty optional means none yet.
    // A script that yields undefined still counts as answered, with an empty string, and is told
    // apart from a timeout.
    std::optional<QString> result;
    page->runJavaScript(script, [&result](const QVariant& value) { result = value.toString(); });
    waitUntil([&] { return result.has_value(); }, 20'000);
    return result.value_or(QStringLiteral("<no answer>"));
}

class WebPanelTest : public WorkspaceFixture
{
protected:
    WebPanelTest()
    {
        // The server's pages answer only with the session cookie.
        vudi.on("GET", "/automations", [](const FakeRequest& request) {
            // A request without the cookie gets 401 and not this page, so a test that sees the
            // title automations knows the cookie was sent.
            if (!request.header("cookie").contains("vc_session=cookie"))
                return FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("auth"));
            return html("<html><head><title>automations</title></head><body>"
                        "<a id='next' href='/automations/next'>next</a></body></html>");
        });
        vudi.on("GET", "/automations/next", html("<html><head><title>next</title></head></html>"));
        trustFakeVudi(session.page());
    }

    void openAndSettle(const ServerPage& page)
    {
        awaitTask(session.open(page, *workspace));
        ASSERT_TRUE(waitUntil([&] { return !session.loading(); }, 30'000));
    }

    PageSession session;
};

} // namespace

TEST_F(WebPanelTest, LoadsThePageWithTheSessionCookieOnceTheStoreHasIt)
{
    // A session counts as loading before open() is called, so a wait for loading() to end can't
    // succeed on a session that has not begun.
    EXPECT_TRUE(session.loading());
    openAndSettle(ServerPage(ServerPage::Kind::Schedules));
    EXPECT_FALSE(session.problem()) << session.problem()->toStdString();
    const QList<FakeRequest> requests = vudi.requestsTo("/automations");
    // One request in all: a first try without the cookie, answered 401 and then repeated, would
    // make two.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().header("cookie"), QByteArray("vc_session=cookie"));
    EXPECT_EQ(session.page()->title(), QStringLiteral("automations"));
    EXPECT_FALSE(session.back());
}

TEST_F(WebPanelTest, KeepsBrowsingOnTheServersOrigin)
{
    openAndSettle(ServerPage(ServerPage::Kind::Schedules));

    // The trailing 'ok' gives the script a plain value to hand back; the assignment only starts
    // the navigation, which is waited for next.
    evaluate(session.page(), QStringLiteral("location.href = '/automations/next'; 'ok'"));
    ASSERT_TRUE(waitUntil([&] { return session.back(); }, 30'000));
    EXPECT_EQ(session.page()->url().path(), QStringLiteral("/automations/next"));
    EXPECT_FALSE(session.problem());

    // Off the origin: another host, the same host on another port, a user name. Each case in
    // a panel of its own, as only open() clears the line.
    const QString port = QString::number(vudi.port() + 1);
    for (const QString& target :
         {QStringLiteral("https://sign-in.invalid/"),
          QStringLiteral("https://127.0.0.1:") + port + QStringLiteral("/"),
          QStringLiteral("https://eve@127.0.0.1:") + QString::number(vudi.port()) +
              QStringLiteral("/automations")}) {
        SCOPED_TRACE(target.toStdString());
        PageSession panel;
        trustFakeVudi(panel.page());
        awaitTask(panel.open(ServerPage(ServerPage::Kind::Schedules), *workspace));
        // Waits for the title rather than for loading() to end, so the panel is known to hold the
        // server's page before it is sent elsewhere.
        ASSERT_TRUE(waitUntil(
            [&] { return panel.page()->title() == QStringLiteral("automations"); }, 30'000));
        panel.page()->runJavaScript(QStringLiteral("location.href = '%1'").arg(target));
        ASSERT_TRUE(waitUntil([&] { return panel.problem().has_value(); }, 30'000));
        EXPECT_EQ(panel.problem(), outside);
        EXPECT_FALSE(panel.loading());
        EXPECT_EQ(panel.page()->url().path(), QStringLiteral("/automations"));
    }
}

TEST_F(WebPanelTest, EmbedsHttpsFramesFromAnyHostButNoPlainHttpFrame)
{
    const QString port = QString::number(vudi.port());
    vudi.on("GET", "/frame", html("<html><body>frame</body></html>"));
    vudi.on("GET", "/automations",
            html(QStringLiteral("<html><body>"
                                "<iframe id='secure' src='https://localhost:%1/frame'></iframe>"
                                "<iframe id='plain' src='http://127.0.0.1:%1/frame'></iframe>"
                                "</body></html>")
                     .arg(port)
                     .toUtf8()));
    openAndSettle(ServerPage(ServerPage::Kind::Schedules));
    // The page itself and its secure frame make the two requests.
    ASSERT_TRUE(vudi.waitForRequests(2, 30'000));
    EXPECT_EQ(vudi.requestsTo("/frame").size(), 1);
    // A refused frame stays the empty page its parent may still read.
    EXPECT_EQ(
        evaluate(session.page(),
                 QStringLiteral("document.getElementById('plain').contentWindow.location.href")),
        QStringLiteral("about:blank"));
}

// What the person sees when the page fails: the server's own page for an error status, and a
// sentence, never the engine's error page text, when no page came.
TEST_F(WebPanelTest, AFailedPageShowsTheServersPageOrSaysWhyInWords)
{
    FakeReply missing =
        html("<html><head><title>Not here</title></head><body>No such page.</body></html>");
    missing.status = 404;
    vudi.on("GET", "/automations", missing);
    WebPanelWidget panel(*workspace, ServerPage(ServerPage::Kind::Schedules));
    WebPanel* behaviour = panel.findChild<WebPanel*>();
    trustFakeVudi(behaviour->session().page());
    panel.resize(800, 600);
    panel.show();
    ASSERT_TRUE(waitUntil([&] { return !behaviour->session().loading(); }, 30'000));
    auto* problem = panel.findChild<Problem*>(QStringLiteral("web-problem"));
    // A 404 that carries a page counts as loaded: the server's text is the explanation, so the
    // panel adds none.
    EXPECT_FALSE(problem->isVisible()) << problem->text().toStdString();
    EXPECT_EQ(behaviour->session().page()->title(), QStringLiteral("Not here"));
    EXPECT_FALSE(panel.findChild<QWidget*>(QStringLiteral("web-progress"))->isVisible());
    saveScreenshot(panel, QStringLiteral("web-panel-error-status"));

    // The server goes away; Reload meets no one.
    vudi.on("GET", "/automations", html(QByteArray(4096, 'x')).droppedMidway());
    panel.findChild<QToolButton*>(QStringLiteral("web-reload"))->click();
    // Visibility is the signal here, as the line was hidden after the first load; the reply to
    // this reload is cut off midway.
    ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); }, 30'000));
    EXPECT_EQ(problem->text(), QStringLiteral("The page could not be loaded."));
    saveScreenshot(panel, QStringLiteral("web-panel-failed"));
}

TEST_F(WebPanelTest, TellsEachLoadFailureInAPersonsWords)
{
    using Info = QWebEngineLoadingInfo;
    // One sentence can cover several codes and domains, such as -118 and -7 for a timeout. The
    // last two rows have no wording of their own and get the general sentence.
    const struct
    {
        Info::ErrorDomain domain;
        int code;
        QString told;
    } cases[] = {
        {Info::ConnectionErrorDomain, -102, QStringLiteral("Could not connect to the server.")},
        {Info::ConnectionErrorDomain, -105, QStringLiteral("The server could not be found.")},
        {Info::DnsErrorDomain, -800, QStringLiteral("The server could not be found.")},
        {Info::ConnectionErrorDomain, -118, QStringLiteral("The request timed out.")},
        {Info::InternalErrorDomain, -7, QStringLiteral("The request timed out.")},
        {Info::ConnectionErrorDomain, -106,
         QStringLiteral("This computer is not connected to the internet.")},
        {Info::CertificateErrorDomain, -202,
         QStringLiteral("The server's certificate is not trusted by this computer. If the server "
                        "uses a certificate authority of its own, add that authority to this "
                        "computer's trust store, then try again.")},
        {Info::HttpErrorDomain, -354, QStringLiteral("The page could not be loaded.")},
        {Info::InternalErrorDomain, -2, QStringLiteral("The page could not be loaded.")},
    };
    for (const auto& failure : cases)
        EXPECT_EQ(loadFailure(failure.domain, failure.code), failure.told) << failure.code;
}

TEST_F(WebPanelTest, SaysWhyAPageCannotBeShownAndLoadsNothing)
{
    struct Case
    {
        ServerPage page;
        bool signedIn;
        QString problem;
    };
    // Each row fails for a reason known before loading: a malformed identifier, an account that is
    // no administrator, a workspace without the cookie. The second depends on the fixture's
    // account being an ordinary one.
    const QList<Case> cases{
        {ServerPage(ServerPage::Kind::Task, QStringLiteral("not-a-uuid")), true,
         QStringLiteral("This item has no valid identifier.")},
        {ServerPage(ServerPage::Kind::Admin), true,
         QStringLiteral("An administrator account is required.")},
        {ServerPage(ServerPage::Kind::Schedules), false,
         QStringLiteral("Sign in again to open this page.")},
    };
    SessionConfiguration configuration;
    configuration.tls = vudi.clientTls();
    auto signedOut = std::make_shared<VudiAPI>(Origin(vudi.originText()), QString(), configuration);
    Workspace withoutCookie(signedOut, workspace->account(),
                            Controller::application(QStringLiteral("client-1")), preferences,
                            clock);
    for (const Case& failing : cases) {
        SCOPED_TRACE(failing.problem.toStdString());
        PageSession fresh;
        awaitTask(fresh.open(failing.page, failing.signedIn ? *workspace : withoutCookie));
        EXPECT_EQ(fresh.problem(), failing.problem);
        EXPECT_FALSE(fresh.loading());
        EXPECT_FALSE(fresh.origin());
        EXPECT_TRUE(fresh.page()->url().isEmpty());
    }
    // Checked after all the cases: the refusals are decided locally, without a single request to
    // the server.
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(WebPanelTest, AClosedOrCancelledHandOverLoadsNothing)
{
    // A QCoro task runs at once up to its first suspension, so open() is already under way when
    // end() is called, and the task still has to finish for awaitTask to return.
    QCoro::Task<void> opening = session.open(ServerPage(ServerPage::Kind::Schedules), *workspace);
    session.end();
    awaitTask(std::move(opening));
    EXPECT_TRUE(session.page()->url().isEmpty());
    EXPECT_FALSE(session.origin());

    PageSession other;
    Cancellation cancellation;
    // The same interruption by way of the token: cancelled after the start, before the event loop
    // runs again.
    QCoro::Task<void> cancelled =
        other.open(ServerPage(ServerPage::Kind::Schedules), *workspace, cancellation);
    cancellation.cancel();
    awaitTask(std::move(cancelled));
    EXPECT_TRUE(other.page()->url().isEmpty());
    EXPECT_TRUE(vudi.requestsTo("/automations").isEmpty());
}

TEST_F(WebPanelTest, AHandOverEndsWithItsSessionEvenIfTheCookieIsNeverReported)
{
    // The session goes before the event loop could report the cookie: nothing else wakes it.
    auto doomed = std::make_unique<PageSession>();
    QCoro::Task<void> opening = doomed->open(ServerPage(ServerPage::Kind::Schedules), *workspace);
    doomed.reset();
    // If destroying the session did not release the waiting step, the task would never end and
    // this wait would fail.
    awaitTask(std::move(opening));
    EXPECT_TRUE(vudi.requestsTo("/automations").isEmpty());
}

TEST_F(WebPanelTest, EveryCloseReloadsTheListsOnce)
{
    {
        // A page refused at once is enough here: the reload belongs to closing, whether or not
        // anything was loaded.
        WebPanel panel(*workspace, ServerPage(ServerPage::Kind::Task, QStringLiteral("bad")));
        panel.appear();
        EXPECT_EQ(panel.session().problem(), QStringLiteral("This item has no valid identifier."));
        panel.disappear();
    }
    // The panel is gone by now, so the counts cover disappear() and the destructor together; a
    // reload from both would give two of each.
    ASSERT_TRUE(vudi.waitForRequests(3, 30'000));
    EXPECT_EQ(vudi.requestsTo("/api/chats").size(), 1);
    EXPECT_EQ(vudi.requestsTo("/api/projects").size(), 1);
}
