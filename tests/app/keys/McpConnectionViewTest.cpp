/*
 * Checks the model behind the page of one MCP connection: its labels, the connection test,
 * forgetting, OAuth sign-in, removal and the note of the edit sheet. Each test builds the page
 * from a JSON record with `view`, whose two callbacks write "changed" and "leave" into `steps`, so
 * what the page tells its owner can be compared in order. `answer` scripts the server for this one
 * connection, while the list it reloads from is set in the constructor.
 */
#include "app/keys/McpConnectionView.h"
#include "client/async/Wakeup.h"
#include "tests/app/keys/KeysFixture.h"

namespace McpConnectionViewTestLocal {

// The status starts as "needs_auth" unless a test says otherwise, so a page that later reads
// "Connected" must have taken that from the server.
QJsonObject connection(const QString& auth, const QString& status = u"needs_auth"_s)
{
    return {{u"id"_s, connectionId},
            {u"name"_s, u"Linear"_s},
            {u"url"_s, u"https://mcp.linear.test/mcp"_s},
            {u"auth"_s, auth},
            {u"status"_s, status}};
}

class McpConnectionViewTest : public KeysFixture
{
protected:
    McpConnectionViewTest()
    {
        // The list's version differs from the record the pages start with: connected, with 4
        // tools. A page that shows "Connected · 4 tools" has therefore read the list again.
        QJsonObject reloaded = connection(u"oauth"_s, u"connected"_s);
        reloaded.insert(u"toolCount"_s, 4);
        vudi.on("GET", u"/api/mcps",
                FakeReply::json(200, QJsonObject{{u"connections"_s, QJsonArray{reloaded}}}));
    }

    std::unique_ptr<McpConnectionView> view(QJsonObject record)
    {
        return std::make_unique<McpConnectionView>(
            context(), Record(record),
            [this]() -> QCoro::Task<void> {
                // The step is written before the wait, so a test can see that the callback was
                // entered while it is still held.
                steps.append(u"changed"_s);
                // The list's reload, which the page waits for before it leaves.
                if (const std::shared_ptr<Wakeup> reloading = heldReload)
                    co_await reloading->wait();
            },
            [this] { steps.append(u"leave"_s); });
    }

    // `action` carries its own slash, as in "/test"; an empty one addresses the connection itself,
    // as DELETE does.
    void answer(const QByteArray& method, const QString& action, const FakeReply& reply)
    {
        vudi.on(method, u"/api/mcps/"_s + connectionId + action, reply);
    }

    QStringList steps;
    // Null lets the callback finish without waiting. A test that wants to hold the reload sets
    // this before it starts the action, then calls fire().
    std::shared_ptr<Wakeup> heldReload;
};

TEST_F(McpConnectionViewTest, ButtonsAndLabelsFollowTheAuthentication)
{
    // Only "oauth" offers a sign-in, worded "again" when the connection is already connected. A
    // kind the page does not know, here "saml", gets no authentication label but can still be
    // forgotten, with the same message as OAuth.
    const struct
    {
        QString auth;
        QString status;
        std::optional<QString> signIn;
        bool forget;
        QString authentication;
        QString forgetMessage;
    } cases[] = {
        {u"none"_s, u"connected"_s, std::nullopt, false, u"No authentication"_s, {}},
        {u"token"_s, u"connected"_s, std::nullopt, true, u"Bearer token"_s,
         u"The saved token is deleted. Chats lose its tools until you enter a token again."_s},
        {u"oauth"_s, u"connected"_s, u"Sign in again"_s, true, u"OAuth sign-in"_s,
         u"Velquarin deletes its tokens. Chats lose its tools until you sign in again."_s},
        {u"oauth"_s, u"error"_s, u"Sign in"_s, true, u"OAuth sign-in"_s,
         u"Velquarin deletes its tokens. Chats lose its tools until you sign in again."_s},
        {u"saml"_s, u"connected"_s, std::nullopt, true, QString(),
         u"Velquarin deletes its tokens. Chats lose its tools until you sign in again."_s},
    };
    for (const auto& entry : cases) {
        const auto page = view(connection(entry.auth, entry.status));
        EXPECT_EQ(page->signInTitle(), entry.signIn) << entry.auth.toStdString();
        EXPECT_EQ(page->offersForget(), entry.forget) << entry.auth.toStdString();
        EXPECT_EQ(page->authentication(), entry.authentication);
        if (entry.forget) {
            EXPECT_EQ(page->forgetMessage(), entry.forgetMessage);
        }
    }
    const auto page = view(connection(u"oauth"_s));
    EXPECT_EQ(page->transport(), u"Streamable HTTP"_s);
    EXPECT_EQ(page->removeTitle(), u"Remove Linear?"_s);
    EXPECT_EQ(page->forgetTitle(), u"Forget the saved sign-in for Linear?"_s);
}

TEST_F(McpConnectionViewTest, ATestTakesTheAnswersConnectionOnlyWhenItIsThisOne)
{
    // The test's answer says 2 tools where the list says 4, so the status checked below can only
    // come from this answer.
    QJsonObject tested = connection(u"token"_s, u"connected"_s);
    tested.insert(u"toolCount"_s, 2);
    answer("POST", u"/test"_s, FakeReply::json(200, QJsonObject{{u"connection"_s, tested}}));
    const auto page = view(connection(u"token"_s));
    awaitTask(page->test());
    EXPECT_EQ(page->status(), u"Connected · 2 tools"_s);
    EXPECT_EQ(page->done(), u"Checked"_s);
    EXPECT_EQ(steps, QStringList{u"changed"_s});

    // An answer about another connection must not overwrite this page: its "error" is dropped and
    // the 2 tools stay, though the check still counts as done.
    QJsonObject other = tested;
    other.insert(u"id"_s, otherConnectionId);
    other.insert(u"status"_s, u"error"_s);
    answer("POST", u"/test"_s, FakeReply::json(200, QJsonObject{{u"connection"_s, other}}));
    awaitTask(page->test());
    EXPECT_EQ(page->status(), u"Connected · 2 tools"_s);
    EXPECT_EQ(page->done(), u"Checked"_s);
}

TEST_F(McpConnectionViewTest, AFailedDisconnectStillReloadsTheList)
{
    answer("POST", u"/disconnect"_s, FakeReply::error(500, u"Down"_s, u"down"_s));
    const auto page = view(connection(u"oauth"_s));
    // Forgetting posts to "/disconnect". When that fails the error stays on the page and the list
    // is told all the same, but there is no "leave", since the page still has its connection.
    awaitTask(page->forget());
    EXPECT_EQ(page->problem(), u"Down"_s);
    EXPECT_EQ(steps, QStringList{u"changed"_s});
}

TEST_F(McpConnectionViewTest, OnlyAnHttpsSignInPageOpensTheSheet)
{
    // A missing address, plain http and a javascript: address all end in the same problem and open
    // nothing.
    const struct
    {
        QJsonObject answer;
        bool opens;
    } cases[] = {
        {{}, false},
        {{{u"authorizationUrl"_s, u"http://auth.test/authorize"_s}}, false},
        {{{u"authorizationUrl"_s, u"javascript:alert(1)"_s}}, false},
        {{{u"authorizationUrl"_s, u"https://auth.test/authorize?client=1"_s}}, true},
    };
    for (const auto& entry : cases) {
        answer("POST", u"/oauth"_s, FakeReply::json(200, entry.answer));
        // A new page for each case keeps the sheet or problem of one case from showing up in the
        // next.
        const auto page = view(connection(u"oauth"_s));
        awaitTask(page->signInNow());
        EXPECT_EQ(page->signIn().has_value(), entry.opens);
        EXPECT_EQ(page->problem(),
                  entry.opens
                      ? std::nullopt
                      : std::optional<QString>(u"The server did not return a sign-in page."_s));
        if (entry.opens) {
            EXPECT_EQ(page->signIn()->url, QUrl(u"https://auth.test/authorize?client=1"_s));
        }
    }
    // Starting a sign-in changes nothing in the list yet, so neither callback has run, even for
    // the case that opened the sheet.
    EXPECT_TRUE(steps.isEmpty());

    // The server still has the good https answer of the last case, so this refusal comes from the
    // kind of authentication and not from the reply.
    const auto token = view(connection(u"token"_s));
    awaitTask(token->signInNow());
    EXPECT_EQ(token->problem(), u"This connection does not use OAuth sign-in."_s);
}

TEST_F(McpConnectionViewTest, TheSignInsOutcomeSetsTheLineReloadsAndTellsTheList)
{
    answer("POST", u"/oauth"_s,
           FakeReply::json(200, QJsonObject{{u"authorizationUrl"_s, u"https://auth.test/a"_s}}));
    // A failed sign-in sets its own problem, a successful one clears whatever stood there, and one
    // without an outcome leaves the line as it was. The reload and the "changed" step are the same
    // for all three.
    const struct
    {
        std::optional<bool> outcome;
        std::optional<QString> before;
        std::optional<QString> after;
    } cases[] = {
        {false, std::nullopt, u"Sign-in could not be completed. Start sign-in again."_s},
        {true, u"Old problem"_s, std::nullopt},
        {std::nullopt, u"Old problem"_s, u"Old problem"_s},
    };
    for (const auto& entry : cases) {
        steps.clear();
        const auto page = view(connection(u"oauth"_s));
        awaitTask(page->signInNow());
        ASSERT_TRUE(page->signIn());
        const QString firstSheet = page->signIn()->id;
        // The old problem is planted after the sheet opened, so the comparison below shows what
        // finished() does to it and nothing else.
        page->activity().setProblem(entry.before);
        awaitTask(page->finished(entry.outcome));
        EXPECT_FALSE(page->signIn());
        EXPECT_EQ(page->problem(), entry.after);
        // The record began as "needs_auth"; the 4 tools come from the constructor's list, so the
        // page reloaded even after a failed sign-in.
        EXPECT_EQ(page->status(), u"Connected · 4 tools"_s);
        EXPECT_EQ(steps, QStringList{u"changed"_s});
        awaitTask(page->signInNow());
        ASSERT_TRUE(page->signIn());
        // Both sign-ins get the same address from the server, so only a fresh id can tell the
        // second sheet from the first.
        EXPECT_NE(page->signIn()->id, firstSheet);
    }
}

TEST_F(McpConnectionViewTest, RemovingLeavesOnlyAfterTheServerAgreed)
{
    answer("DELETE", QString(), FakeReply::error(409, u"Busy"_s, u"busy"_s));
    const auto page = view(connection(u"none"_s));
    awaitTask(page->remove());
    EXPECT_EQ(page->problem(), u"Busy"_s);
    // A refused removal neither reloads the list nor leaves the page.
    EXPECT_TRUE(steps.isEmpty());

    answer("DELETE", QString(), FakeReply::json(200, QJsonObject()));
    // The same page is used again: a refusal must not block a later attempt. After a success the
    // list is told first and the page leaves second.
    awaitTask(page->remove());
    EXPECT_EQ(steps, (QStringList{u"changed"_s, u"leave"_s}));
}

TEST_F(McpConnectionViewTest, ASecondPressWhileTheListReloadsSendsNoSecondDelete)
{
    answer("DELETE", QString(), FakeReply::json(200, QJsonObject()));
    // The hold must be in place before the removal starts, or the callback would run through and
    // leave no moment for a second press.
    heldReload = std::make_shared<Wakeup>();
    const auto page = view(connection(u"none"_s));
    page->startRemove();
    // Once "changed" is written, the DELETE has been answered and the page waits on the held
    // reload.
    ASSERT_TRUE(waitUntil([&] { return steps == QStringList{u"changed"_s}; }));
    EXPECT_TRUE(page->gone());
    page->startRemove();
    heldReload->fire();
    // Nothing is waited for after fire(), so the page has to leave within that call. One "leave"
    // and one request show that the second press did nothing.
    EXPECT_EQ(steps, (QStringList{u"changed"_s, u"leave"_s}));
    EXPECT_EQ(vudi.requestsTo(u"/api/mcps/"_s + connectionId).size(), 1);
}

TEST_F(McpConnectionViewTest, TheEditSheetsNoteStaysOverTheReload)
{
    // This replaces the constructor's list with a failure, so a reload has a problem of its own,
    // "Down", that could cover the note.
    vudi.on("GET", u"/api/mcps", FakeReply::error(500, u"Down"_s, u"down"_s));
    const auto page = view(connection(u"token"_s));
    awaitTask(page->saved(u"Saved, but the connection test failed: 401"_s));
    EXPECT_EQ(page->problem(), u"Saved, but the connection test failed: 401"_s);
    EXPECT_EQ(steps, QStringList{u"changed"_s});
}

} // namespace McpConnectionViewTestLocal
