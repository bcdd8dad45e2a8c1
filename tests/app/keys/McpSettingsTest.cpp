/*
 * Checks the model of the MCP connections list: when it counts as empty, which of two overlapping
 * loads wins, how a row describes its connection and how a form's note outlasts the reload. Held
 * replies let a test look at the page while a load is still running and choose the order in which
 * answers arrive.
 */
#include "app/keys/McpSettings.h"
#include "tests/app/keys/KeysFixture.h"

namespace McpSettingsTestLocal {

class McpSettingsTest : public KeysFixture
{
protected:
    McpSettings page{context()};
};

TEST_F(McpSettingsTest, AnAnswerWithoutAListEmptiesTheListOnceIdle)
{
    // The list is missing in the first answer and a string in the second; both are read as no
    // connections.
    const QJsonObject answers[] = {{}, {{u"connections"_s, u"none"_s}}};
    for (const QJsonObject& answer : answers) {
        // The reply is held so that the page can be seen while busy, when it must not yet claim to
        // be empty.
        vudi.on("GET", u"/api/mcps", FakeReply::json(200, answer).held());
        page.reload();
        ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
        EXPECT_FALSE(page.showsEmpty());
        vudi.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return !page.busy(); }));
        EXPECT_TRUE(page.showsEmpty());
    }
}

TEST_F(McpSettingsTest, ASupersededLoadWritesNeitherItsListNorItsProblem)
{
    const FakeReply stale[] = {
        FakeReply::json(
            200, QJsonObject{{u"connections"_s, QJsonArray{QJsonObject{{u"id"_s, u"old"_s}}}}}),
        FakeReply::error(500, u"Old failure"_s, u"old"_s),
    };
    for (const FakeReply& older : stale) {
        bool first = true;
        vudi.on("GET", u"/api/mcps", [&](const FakeRequest&) {
            // The first request gets the old answer and has it held; the one after it gets the new
            // list at once.
            if (std::exchange(first, false))
                return older.held();
            return FakeReply::json(
                200, QJsonObject{{u"connections"_s, QJsonArray{QJsonObject{{u"id"_s, u"new"_s}}}}});
        });
        // The task starts running when it is called, so its request goes out although nothing
        // awaits it yet.
        QCoro::Task<void> superseded = page.load();
        ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
        awaitTask(page.load());
        // The old answer is let go only after the newer load has finished, so it arrives last and
        // would overwrite the list if it were not ignored.
        vudi.releaseAll();
        // Waiting for the old load gives it the chance to do its damage before the checks.
        awaitTask(std::move(superseded));
        ASSERT_EQ(page.connections().size(), 1);
        EXPECT_EQ(page.connections().at(0).id(), u"new"_s);
        EXPECT_EQ(page.problem(), std::nullopt);
    }
}

TEST_F(McpSettingsTest, ARowShowsItsMessageInsteadOfItsStatus)
{
    // A message replaces the status and warns even on a connected row. The tool count is shown
    // only when it is a number above zero: 1 gives "1 tool", while 0 and the string "3" give no
    // count.
    const struct
    {
        QJsonObject connection;
        QString detail;
        bool warns;
    } cases[] = {
        {{{u"status"_s, u"connected"_s}, {u"message"_s, u"Token expired"_s}},
         u"Token expired"_s,
         true},
        {{{u"status"_s, u"connected"_s}, {u"toolCount"_s, 1}}, u"Connected · 1 tool"_s, false},
        {{{u"status"_s, u"connected"_s}, {u"toolCount"_s, 0}}, u"Connected"_s, false},
        {{{u"status"_s, u"connected"_s}, {u"toolCount"_s, u"3"_s}}, u"Connected"_s, false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(McpSettings::detail(Record(entry.connection)), entry.detail);
        EXPECT_EQ(McpSettings::warns(Record(entry.connection)), entry.warns);
    }
}

TEST_F(McpSettingsTest, TheFormsNoteStandsUnderTheReloadedList)
{
    vudi.on("GET", u"/api/mcps",
            FakeReply::json(200, QJsonObject{{u"connections"_s,
                                              QJsonArray{QJsonObject{{u"id"_s, connectionId}}}}}));
    // The reload succeeds, which would leave no problem, so the note must be set after it. A later
    // save without a note clears the old one.
    awaitTask(page.saved(u"Saved, but the connection test failed."_s));
    EXPECT_EQ(page.connections().size(), 1);
    EXPECT_EQ(page.problem(), u"Saved, but the connection test failed."_s);

    awaitTask(page.saved(std::nullopt));
    EXPECT_EQ(page.problem(), std::nullopt);
}

} // namespace McpSettingsTestLocal
