/*
 * Checks the form that adds or edits an MCP connection, both as a model and, for the combo boxes,
 * as a widget. A save sends the connection, asks the server to test it unless it uses OAuth, hands
 * the outcome to the opener as a note and then closes the sheet. `form` records the last two steps
 * in `notes` and `closes`, and `hold` can stop the save between them. A save that the server
 * refuses or does not confirm reaches neither.
 */
#include "app/keys/McpForm.h"
#include "app/keys/McpFormWidget.h"
#include "client/async/Wakeup.h"
#include "tests/app/keys/KeysFixture.h"

#include <QComboBox>

namespace McpFormTestLocal {

// What the server returns for a save. The id in it matters: an answer whose connection is empty
// counts as unverified and keeps the sheet open.
QJsonObject savedConnection(const QString& auth)
{
    return {{u"connection"_s, QJsonObject{{u"id"_s, connectionId}, {u"auth"_s, auth}}}};
}

// The record says that a token and headers are saved without giving their values, and the form's
// "leave blank" texts build on these two flags.
QJsonObject stored()
{
    return {{u"id"_s, connectionId},
            {u"name"_s, u"Linear"_s},
            {u"url"_s, u"https://mcp.linear.test/mcp"_s},
            {u"auth"_s, u"token"_s},
            {u"hasSecret"_s, true},
            {u"hasHeaders"_s, true}};
}

class McpFormTest : public KeysFixture
{
protected:
    McpFormTest()
    {
        // By default creating, editing and testing all succeed. A test that needs another reply
        // sets the same route again.
        vudi.on("POST", u"/api/mcps", FakeReply::json(200, savedConnection(u"token"_s)));
        vudi.on("PUT", u"/api/mcps/"_s + connectionId,
                FakeReply::json(200, savedConnection(u"token"_s)));
        testAnswers(FakeReply::json(
            200, QJsonObject{{u"connection"_s, QJsonObject{{u"status"_s, u"connected"_s}}}}));
    }

    void testAnswers(const FakeReply& reply)
    {
        vudi.on("POST", u"/api/mcps/"_s + connectionId + u"/test"_s, reply);
    }

    std::unique_ptr<McpForm> form(std::optional<Record> editing = std::nullopt)
    {
        return std::make_unique<McpForm>(
            context(), std::move(editing),
            [this](std::optional<QString> note) -> QCoro::Task<void> {
                // The note is recorded before the wait, so a test can tell that the opener was
                // called while it is still held.
                notes.append(note);
                if (hold)
                    co_await hold->wait();
            },
            [this] { ++closes; });
    }

    static void fill(McpForm& made, const QString& auth)
    {
        // The token is filled in for each kind of authentication, so a draft for "oauth" carries
        // one too.
        made.edit([&](McpDraft& draft) {
            draft.name = u"Linear"_s;
            draft.url = u"https://mcp.linear.test/mcp"_s;
            draft.auth = auth;
            draft.token = u"t0k3n"_s;
        });
    }

    QList<std::optional<QString>> notes;
    int closes = 0;
    // Null lets the opener return without waiting.
    std::shared_ptr<Wakeup> hold;
};

TEST_F(McpFormTest, AStoredKindThisVersionDoesNotOfferShowsAsItIs)
{
    QJsonObject record = stored();
    // Neither value is among the kinds the form offers, yet both have to be shown and kept in the
    // draft, so that opening the form does not silently change them.
    record.insert(u"transport"_s, u"websocket"_s);
    record.insert(u"auth"_s, u"basic"_s);
    McpFormWidget widget(context(), Record(record),
                         [](std::optional<QString>) -> QCoro::Task<void> { co_return; });
    widget.show();
    auto* transport = widget.findChild<QComboBox*>(u"mcp-transport"_s);
    auto* auth = widget.findChild<QComboBox*>(u"mcp-auth"_s);
    EXPECT_EQ(transport->currentText(), u"websocket"_s);
    EXPECT_EQ(auth->currentText(), u"basic"_s);
    EXPECT_EQ(widget.form().draft().transport, u"websocket"_s);

    // Once the person picks an offered transport, the stray one goes.
    const int sse = transport->findData(u"sse"_s);
    transport->setCurrentIndex(sse);
    // Qt emits activated() only when the user picks an item, not when setCurrentIndex() is called,
    // so the test emits it itself.
    Q_EMIT transport->activated(sse);
    EXPECT_EQ(widget.form().draft().transport, u"sse"_s);
    EXPECT_EQ(transport->currentText(), u"SSE"_s);
    EXPECT_EQ(transport->findData(u"websocket"_s), -1);
    // Only the transport was picked, so the unknown authentication kind stays.
    EXPECT_EQ(auth->currentText(), u"basic"_s);
}

TEST_F(McpFormTest, ASavedConnectionIsTestedAndTheOutcomeBecomesTheNote)
{
    // The connection is already saved when the test runs, so each outcome closes the sheet and
    // none becomes the form's own problem. An answer without a connection counts as a failed test,
    // while an error reply means that the test could not run, with a different note.
    const struct
    {
        const char* name;
        FakeReply test;
        std::optional<QString> note;
    } cases[] = {
        {"connected",
         FakeReply::json(
             200, QJsonObject{{u"connection"_s, QJsonObject{{u"status"_s, u"connected"_s}}}}),
         std::nullopt},
        {"failed with a message",
         FakeReply::json(200, QJsonObject{{u"connection"_s,
                                           QJsonObject{{u"status"_s, u"error"_s},
                                                       {u"message"_s, u"401 Unauthorized"_s}}}}),
         u"Saved, but the connection test failed: 401 Unauthorized"_s},
        {"failed silently", FakeReply::json(200, QJsonObject()),
         u"Saved, but the connection test failed."_s},
        {"could not run", FakeReply::error(502, u"Bad gateway"_s, u"gateway"_s),
         u"Saved, but the connection could not be tested: Bad gateway"_s},
    };
    for (const auto& entry : cases) {
        testAnswers(entry.test);
        // The fixture is shared by all cases, so the records of the last one are cleared.
        notes.clear();
        closes = 0;
        const auto made = form();
        fill(*made, u"token"_s);
        awaitTask(made->save());
        EXPECT_EQ(notes, QList<std::optional<QString>>{entry.note}) << entry.name;
        EXPECT_EQ(closes, 1) << entry.name;
        EXPECT_EQ(made->problem(), std::nullopt) << entry.name;
    }
}

TEST_F(McpFormTest, AnOAuthConnectionIsNotTested)
{
    vudi.on("POST", u"/api/mcps", FakeReply::json(200, savedConnection(u"oauth"_s)));
    const auto made = form();
    fill(*made, u"oauth"_s);
    awaitTask(made->save());
    // The POST is the only write, so no "/test" request followed it. The opener still gets its
    // call, with an empty note, and the sheet closes.
    EXPECT_EQ(writes(), QStringList{u"POST /api/mcps"_s});
    EXPECT_EQ(notes, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(closes, 1);
}

TEST_F(McpFormTest, AnUnverifiedOrRefusedSaveKeepsTheSheetOpen)
{
    // Two ways for a save not to count: a 200 whose connection is empty, and an error whose
    // message is shown as it came.
    const struct
    {
        FakeReply reply;
        QString problem;
    } cases[] = {
        {FakeReply::json(200, QJsonObject{{u"connection"_s, QJsonObject()}}),
         u"The connection could not be verified."_s},
        {FakeReply::error(400, u"That address is private."_s, u"lan"_s),
         u"That address is private."_s},
    };
    for (const auto& entry : cases) {
        vudi.on("POST", u"/api/mcps", entry.reply);
        const auto made = form();
        fill(*made, u"token"_s);
        awaitTask(made->save());
        EXPECT_EQ(made->problem(), entry.problem);
        // The draft keeps its token, so the person can correct the form and save again without
        // typing it once more.
        EXPECT_EQ(made->draft().token, u"t0k3n"_s);
    }
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(closes, 0);
    // One POST for each of the two cases and no "/test" after either.
    EXPECT_EQ(writes(), (QStringList{u"POST /api/mcps"_s, u"POST /api/mcps"_s}));
}

TEST_F(McpFormTest, SaveIsIgnoredWhileASaveRunsEvenAfterTheRequestEnded)
{
    // Set before the save starts, so that the save stops inside the opener.
    hold = std::make_shared<Wakeup>();
    const auto made = form();
    fill(*made, u"token"_s);
    made->startSave();
    // The note comes after both the save and its test were answered, so from here on only the
    // opener is left.
    ASSERT_TRUE(waitUntil([&] { return notes.size() == 1; }));
    // The request is done and the runner idle; the opener is still reloading.
    EXPECT_FALSE(made->busy());
    made->startSave();
    // A press that went ahead would have made the runner busy at once.
    EXPECT_FALSE(made->busy());
    hold->fire();
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    // Counted after the form closed: the second press was dropped, not queued until the first save
    // ended.
    EXPECT_EQ(vudi.requestsTo(u"/api/mcps").size(), 1);
}

TEST_F(McpFormTest, WhatAnEditKeepsDecidesItsPlaceholdersAndWarning)
{
    // As long as the address is unchanged the saved token and headers stay in use, which is why
    // the fields invite leaving them blank.
    const auto made = form(Record(stored()));
    EXPECT_EQ(made->title(), u"Edit connection"_s);
    EXPECT_EQ(made->tokenTitle(), u"Leave blank to keep the saved token"_s);
    EXPECT_EQ(made->headersPlaceholder(), u"Leave blank to keep saved headers; {} clears them"_s);
    EXPECT_FALSE(made->warnsOfAddress());
    awaitTask(made->save());
    // A token left blank is missing from the request altogether, not sent as an empty string.
    EXPECT_FALSE(vudi.requestsTo(u"/api/mcps/"_s + connectionId).at(0).json().contains(u"token"_s));

    // Moving from mcp.linear.test to other.test ends what was kept: the field asks for a token
    // again, the headers text changes and the warning appears.
    made->edit([](McpDraft& draft) { draft.url = u"https://other.test/mcp"_s; });
    EXPECT_EQ(made->tokenTitle(), u"Bearer token"_s);
    EXPECT_NE(made->headersPlaceholder(), u"Leave blank to keep saved headers; {} clears them"_s);
    EXPECT_TRUE(made->warnsOfAddress());

    // A second form starts from the stored address again. Its saved secret is a token, so after
    // the switch to OAuth the field does not offer to keep it.
    const auto switched = form(Record(stored()));
    switched->edit([](McpDraft& draft) { draft.auth = u"oauth"_s; });
    EXPECT_EQ(switched->secretTitle(), u"Client secret"_s);
}

TEST_F(McpFormTest, OnlyAnAdministratorIsOfferedTheLanSwitchAndTheFooterNamesThisServer)
{
    const auto made = form();
    EXPECT_FALSE(made->offersLan());
    // The form asks for the account through the function in its context whenever it needs it, so
    // the same form follows the change.
    account = Record(QJsonObject{{u"isAdmin"_s, true}});
    EXPECT_TRUE(made->offersLan());
    EXPECT_EQ(made->callbackFooter(),
              u"If your provider requires a registered client, use this callback: "_s +
                  vudi.originText() + u"/api/mcps/oauth/callback"_s);
}

} // namespace McpFormTestLocal
