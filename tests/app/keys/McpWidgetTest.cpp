/*
 * Runs the MCP pages as widgets from an empty form to a signed-in connection, with a web view
 * showing the provider's page. The fake server keeps one connection in `stored`: the POST creates
 * it as "needs_auth", and the OAuth callback turns it into "connected" with 3 tools. The test
 * follows that path in order, and each change in the page's status shows that the server's state
 * came back to it.
 */
#include "app/keys/McpConnectionViewWidget.h"
#include "app/keys/McpFormWidget.h"
#include "app/keys/McpSettingsWidget.h"
#include "app/keys/OAuthSignInWidget.h"
#include "tests/app/FakeVudiPages.h"
#include "tests/app/keys/KeysFixture.h"
#include "tests/app/keys/KeysScreenshot.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace McpWidgetTestLocal {

using FakeVudiPages::html;
using FakeVudiPages::trustFakeVudi;

// The MCP pages over a server that keeps the connections it is sent, signs them in through
// its OAuth callback only with the person's session, and serves a provider's page.
class McpWidgetTest : public KeysFixture
{
protected:
    McpWidgetTest()
    {
        vudi.on("GET", u"/api/mcps", [this](const FakeRequest&) {
            return FakeReply::json(200, QJsonObject{{u"connections"_s, QJsonArray{stored}}});
        });
        vudi.on("POST", u"/api/mcps", [this](const FakeRequest& request) {
            // The stored connection is what the form sent plus an id and a status, so the list
            // returns the name and address typed in the test.
            stored = request.json();
            stored.insert(u"id"_s, connectionId);
            stored.insert(u"status"_s, u"needs_auth"_s);
            return FakeReply::json(200, QJsonObject{{u"connection"_s, stored}});
        });
        // The sign-in address points at the fake server itself, which plays the provider's part as
        // well.
        vudi.on("POST", u"/api/mcps/"_s + connectionId + u"/oauth"_s,
                FakeReply::json(200, QJsonObject{{u"authorizationUrl"_s,
                                                  vudi.url(u"/provider/authorize").toString()}}));
        // The address is encoded because it is placed inside the page's script below.
        const QByteArray callback =
            vudi.url(u"/api/mcps/oauth/callback?code=c0de&state=st4te").toEncoded();
        vudi.on("GET", u"/provider/authorize",
                html("<html><head><title>Provider</title></head><body><h1>Allow Velquarin?</h1>"
                     "<button id='allow' onclick=\"location.href='" +
                     callback + "'\">Allow</button></body></html>"));
        vudi.on("GET", u"/api/mcps/oauth/callback", [this](const FakeRequest& request) {
            // The session is the "cookie" value that the fixture gives the API. A callback without
            // it gets a 401 and leaves the connection waiting for sign-in.
            if (!request.header("cookie").contains("vc_session=cookie"))
                return FakeReply::error(401, u"Sign in."_s, u"auth"_s);
            stored.insert(u"status"_s, u"connected"_s);
            stored.insert(u"toolCount"_s, 3);
            return FakeReply::json(302, QByteArray())
                .withHeader("Location", "/settings?tab=mcps&mcp=connected");
        });
        page.resize(560, 560);
        page.show();
    }

    QJsonObject stored;
    McpSettingsWidget page{context()};
};

TEST_F(McpWidgetTest, AddsAConnectionAndSignsItInThroughTheProvidersPage)
{
    ASSERT_TRUE(waitUntil([&] { return !page.settings().busy(); }));
    page.findChild<QPushButton*>(u"mcp-add"_s)->click();
    auto* form = sheetContent<McpFormWidget>(page);
    ASSERT_TRUE(form);
    form->findChild<QLineEdit*>(u"mcp-name"_s)->insert(u"Linear"_s);
    form->findChild<QLineEdit*>(u"mcp-url"_s)->insert(u"https://mcp.linear.test/mcp"_s);
    saveScreenshot(*form->window(), u"mcp-form"_s);
    form->findChild<QPushButton*>(u"mcp-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !sheetContent<McpFormWidget>(page); }));

    // Looks the row up afresh on each call, since a redraw of the list can delete the button found
    // before.
    const auto row = [&] {
        return page.findChild<QPushButton*>(u"mcp-"_s + connectionId);
    };
    ASSERT_TRUE(waitUntil([&] { return row() != nullptr; }));
    saveScreenshot(page, u"mcp-connections"_s);
    // The list may have been drawn again meanwhile: the row is looked up as it is clicked.
    ASSERT_TRUE(row());
    row()->click();
    auto* connection = dynamic_cast<McpConnectionViewWidget*>(
        page.current()->findChild<QWidget*>(u"mcp-connection"_s));
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->view().status(), u"Sign-in needed"_s);
    connection->findChild<QPushButton*>(u"mcp-sign-in"_s)->click();

    OAuthSignInWidget* sheet = nullptr;
    // The condition also stores the sheet it finds, so `sheet` is set once the wait succeeds.
    ASSERT_TRUE(waitUntil([&] { return (sheet = sheetContent<OAuthSignInWidget>(page)); }));
    // This comes before the wait for the title, because the page being loaded is served by the
    // fake server.
    trustFakeVudi(sheet->web()->page());
    // The title is that of the provider's page, so the page has loaded and its button can be
    // clicked. Starting the web engine can be slow, hence the longer limit.
    ASSERT_TRUE(waitUntil([&] { return sheet->web()->title() == u"Provider"_s; }, 30'000));
    saveScreenshot(*sheet->window(), u"mcp-sign-in"_s);
    // The click runs the page's own handler, which sends the web view to the callback address.
    sheet->web()->page()->runJavaScript(u"document.getElementById('allow').click()"_s);

    ASSERT_TRUE(waitUntil([&] { return !sheetContent<OAuthSignInWidget>(page); }, 30'000));
    // Only the callback handler sets 3 tools, so this status means that the callback was accepted
    // with the session and the page read the connection again.
    ASSERT_TRUE(waitUntil([&] { return connection->view().status() == u"Connected · 3 tools"_s; }));
    EXPECT_EQ(connection->view().problem(), std::nullopt);
    // Only the replay reached the callback: the web view never loaded it.
    const QList<FakeRequest> callbacks = vudi.requestsTo(u"/api/mcps/oauth/callback");
    ASSERT_EQ(callbacks.size(), 1);
    // The code and state must reach the server exactly as the provider's page wrote them.
    EXPECT_EQ(callbacks.at(0).rawTarget,
              QByteArray("/api/mcps/oauth/callback?code=c0de&state=st4te"));
    saveScreenshot(page, u"mcp-connection"_s);
}

} // namespace McpWidgetTestLocal
