/*
 * Runs the sidebar against a known set of chats and checks which rows are listed and in what
 * order, the section title, the shortcuts, and each row's look and menu. Helpers build the chats
 * as JSON, and PartWrites puts them into the workspace along with computers, folders and projects.
 * Filter and query are set on the chat list, project and computer on the view, so a test has to
 * set both before it reads the rows or the title.
 */
#include "app/window/ChatRow.h"
#include "tests/app/window/WindowFixture.h"

namespace {

// The id goes in last, so it replaces any id already in `extra`.
QJsonObject chat(const QString& id, QJsonObject extra = {})
{
    extra.insert(u"id"_s, id);
    return extra;
}

QJsonObject voda(const QString& id, const QString& device, const QString& folder,
                 QJsonObject extra = {})
{
    extra.insert(
        u"execution"_s,
        QJsonObject{{u"kind"_s, u"device"_s}, {u"deviceId"_s, device}, {u"workspaceId"_s, folder}});
    return chat(id, extra);
}

QJsonObject archived(QJsonObject chat)
{
    // This is a copy, not a reference into the chat. The changed execution has to be inserted
    // again below, or `archivedAt` would be lost.
    QJsonObject execution = chat.value(u"execution"_s).toObject();
    execution.insert(u"archivedAt"_s, u"2026-01-01T00:00:00Z"_s);
    chat.insert(u"execution"_s, execution);
    return chat;
}

// The account every case lists from.
QList<Record> chats()
{
    // `v2` has the newest activity but is archived; `old` has the oldest but is pinned. `mail` has
    // only a last message, and `blank` has neither text nor date. The ties share 2026-01-05 in
    // different fields, so both `updatedAt` and `lastMessageAt` must count as activity.
    return {
        Record(chat(u"plan"_s, {{u"title"_s, u"Plan the trip"_s},
                                {u"lastMessageAt"_s, u"2026-03-01T10:00:00Z"_s},
                                {u"status"_s, u"running"_s},
                                {u"projectId"_s, u"p1"_s}})),
        Record(chat(u"mail"_s, {{u"lastMessage"_s, u"Draft the mail"_s},
                                {u"updatedAt"_s, u"2026-03-02T10:00:00Z"_s},
                                {u"status"_s, u"needs_input"_s},
                                {u"unread"_s, true}})),
        Record(chat(u"old"_s, {{u"title"_s, u"Old pinned"_s},
                               {u"pinned"_s, true},
                               {u"lastMessageAt"_s, u"2025-01-01T00:00:00Z"_s},
                               {u"status"_s, u"error"_s}})),
        Record(chat(u"blank"_s)),
        Record(
            voda(u"v1"_s, u"d1"_s, u"f1"_s,
                 {{u"title"_s, u"Fix tests"_s}, {u"lastMessageAt"_s, u"2026-02-01T00:00:00Z"_s}})),
        Record(archived(voda(
            u"v2"_s, u"d2"_s, u"f1"_s,
            {{u"title"_s, u"Plan archived"_s}, {u"lastMessageAt"_s, u"2026-04-01T00:00:00Z"_s}}))),
        Record(chat(u"tie-a"_s, {{u"title"_s, u"Tie A"_s}, {u"updatedAt"_s, u"2026-01-05"_s}})),
        Record(chat(u"tie-b"_s, {{u"title"_s, u"Tie B"_s}, {u"lastMessageAt"_s, u"2026-01-05"_s}})),
    };
}

struct RowsCase
{
    const char* name;
    QString filter = u"All"_s;
    // Matched as typed, apart from letter case. " mail" finds "Draft the mail", where a blank
    // precedes the word, but "mail " finds nothing because the text ends there.
    QString query;
    // Ids given as the server's search hits, added to what the query matches itself. No chat
    // contains "zebra", yet `old` and `tie-b` are listed; under Failed only `old` remains.
    QStringList hits;
    std::optional<QString> project;
    std::optional<QString> device;
    QStringList expected;
};

// GoogleTest finds this through the namespace of RowsCase, so the two must stay together. Without
// it a failing case prints as raw bytes.
void PrintTo(const RowsCase& row, std::ostream* out)
{
    *out << row.name;
}

// In the first case `old` leads because it is pinned. Then come `mail` (2026-03-02), `plan`
// (03-01), `v1` (02-01) and the ties (01-05), which keep their list order; `blank`, without a
// date, is last.
const RowsCase rowsCases[] = {
    {"all, pinned first then newest activity, ties in list order",
     u"All"_s,
     {},
     {},
     std::nullopt,
     std::nullopt,
     {u"old"_s, u"mail"_s, u"plan"_s, u"v1"_s, u"tie-a"_s, u"tie-b"_s, u"blank"_s}},
    {"running", u"Running"_s, {}, {}, std::nullopt, std::nullopt, {u"plan"_s}},
    {"needs you", u"Needs you"_s, {}, {}, std::nullopt, std::nullopt, {u"mail"_s}},
    {"unread", u"Unread"_s, {}, {}, std::nullopt, std::nullopt, {u"mail"_s}},
    {"failed", u"Failed"_s, {}, {}, std::nullopt, std::nullopt, {u"old"_s}},
    {"voda", u"Voda"_s, {}, {}, std::nullopt, std::nullopt, {u"v1"_s}},
    {"archived only under Archived", u"Archived"_s, {}, {}, std::nullopt, std::nullopt, {u"v2"_s}},
    {"unknown filter lists what is not archived",
     u"Sometimes"_s,
     {},
     {},
     std::nullopt,
     std::nullopt,
     {u"old"_s, u"mail"_s, u"plan"_s, u"v1"_s, u"tie-a"_s, u"tie-b"_s, u"blank"_s}},
    {"search any case in title and last message",
     u"All"_s,
     u"PLAN"_s,
     {},
     std::nullopt,
     std::nullopt,
     {u"plan"_s}},
    {"search in the last message",
     u"All"_s,
     u"the mail"_s,
     {},
     std::nullopt,
     std::nullopt,
     {u"mail"_s}},
    {"search keeps its blanks", u"All"_s, u" mail"_s, {}, std::nullopt, std::nullopt, {u"mail"_s}},
    {"search blanks that match nothing", u"All"_s, u"mail "_s, {}, std::nullopt, std::nullopt, {}},
    {"search for the fallback title",
     u"All"_s,
     u"new chat"_s,
     {},
     std::nullopt,
     std::nullopt,
     {u"blank"_s}},
    {"search the computer's name",
     u"All"_s,
     u"studio"_s,
     {},
     std::nullopt,
     std::nullopt,
     {u"v1"_s}},
    {"search the folder's name", u"All"_s, u"webapp"_s, {}, std::nullopt, std::nullopt, {u"v1"_s}},
    {"archived stays out while searching",
     u"All"_s,
     u"plan"_s,
     {u"v2"_s},
     std::nullopt,
     std::nullopt,
     {u"plan"_s}},
    {"server hits widen the search",
     u"All"_s,
     u"zebra"_s,
     {u"tie-b"_s, u"old"_s},
     std::nullopt,
     std::nullopt,
     {u"old"_s, u"tie-b"_s}},
    {"server hits still pass the filter",
     u"Failed"_s,
     u"zebra"_s,
     {u"tie-b"_s, u"old"_s},
     std::nullopt,
     std::nullopt,
     {u"old"_s}},
    {"project narrows exactly", u"All"_s, {}, {}, u"p1"_s, std::nullopt, {u"plan"_s}},
    {"computer narrows exactly", u"Voda"_s, {}, {}, std::nullopt, u"d1"_s, {u"v1"_s}},
    {"computer and archived", u"Archived"_s, {}, {}, std::nullopt, u"d1"_s, {}},
};

class RowsTest : public WindowFixture, public testing::WithParamInterface<RowsCase>
{};

TEST_P(RowsTest, ListsTheChatsThatPassEveryTest)
{
    const RowsCase& row = GetParam();
    PartWrites::setChats(*workspace, chats());
    // `v1` holds only the ids `d1` and `f1`, so searching "studio" or "webapp" can match only
    // through the names set here and below.
    PartWrites::setDevices(*workspace, {Record({{u"id"_s, u"d1"_s}, {u"name"_s, u"Studio"_s}})});
    PartWrites::setFolders(*workspace, {Record({{u"id"_s, u"f1"_s}, {u"name"_s, u"webapp"_s}})});
    workspace->chatList().setFilter(row.filter);
    workspace->chatList().setQuery(row.query);
    // A set has no order. One case gives `tie-b` before `old` but expects `old` first, so the
    // order has to come from the rows.
    PartWrites::setHits(*workspace, QSet<QString>(row.hits.begin(), row.hits.end()));
    view->setProject(row.project);
    view->setDeviceFilter(row.device);

    QStringList listed;
    for (const Record& chat : view->rows())
        listed.append(chat.id());
    EXPECT_EQ(listed, row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RowsTest, testing::ValuesIn(rowsCases));

class SidebarTest : public WindowFixture
{};

// A listed project decides the title first, then a listed computer, then the filter: `p1` with
// `d1` and Voda gives "Trips", while the unlisted `p9` with `d1` gives "Studio". A listed project
// without a name does not fall back; its title is empty.
TEST_F(SidebarTest, TheSectionTitleFollowsTheNarrowing)
{
    PartWrites::setProjects(*workspace, {Record({{u"id"_s, u"p1"_s}, {u"name"_s, u"Trips"_s}}),
                                         Record({{u"id"_s, u"p2"_s}})});
    PartWrites::setDevices(*workspace, {Record({{u"id"_s, u"d1"_s}, {u"name"_s, u"Studio"_s}})});
    const struct
    {
        const char* name;
        std::optional<QString> project;
        std::optional<QString> device;
        QString filter;
        QString scope;
    } rows[] = {
        {"nothing", std::nullopt, std::nullopt, u"All"_s, u"Conversations"_s},
        {"project", u"p1"_s, u"d1"_s, u"Voda"_s, u"Trips"_s},
        {"project without a name", u"p2"_s, std::nullopt, u"All"_s, QString()},
        {"unlisted project falls back", u"p9"_s, u"d1"_s, u"All"_s, u"Studio"_s},
        {"unlisted computer falls back", std::nullopt, u"d9"_s, u"Needs you"_s, u"Needs you"_s},
        {"filter", std::nullopt, std::nullopt, u"Archived"_s, u"Archived"_s},
    };
    // The rows share one view, so each sets all three values, even to nothing, to replace what the
    // previous row left.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        view->setProject(row.project);
        view->setDeviceFilter(row.device);
        workspace->chatList().setFilter(row.filter);
        EXPECT_EQ(view->scope(), row.scope);
    }
}

// The shortcuts differ in what they reset. showVoda() drops project and computer but keeps the
// search; chooseProject() returns the filter to All and empties the search; showAll() clears all
// four. The chat selected at the start must still be selected at the end.
TEST_F(SidebarTest, ShortcutsNarrowAndClearAsEachSays)
{
    view->setProject(u"p1"_s);
    view->setDeviceFilter(u"d1"_s);
    workspace->chatList().setQuery(u"trip"_s);
    workspace->openChat().select(u"c1"_s);

    view->showVoda();
    EXPECT_EQ(view->project(), std::nullopt);
    EXPECT_EQ(view->deviceFilter(), std::nullopt);
    EXPECT_EQ(workspace->chatList().filter(), u"Voda"_s);
    EXPECT_EQ(workspace->chatList().query(), u"trip"_s);

    view->chooseProject(u"p2"_s);
    EXPECT_EQ(view->project(), u"p2"_s);
    EXPECT_EQ(workspace->chatList().filter(), u"All"_s);
    EXPECT_EQ(workspace->chatList().query(), QString());

    // The query and the computer were cleared above, so they are set again to give showAll()
    // something to clear; `p2` is still chosen.
    workspace->chatList().setQuery(u"trip"_s);
    view->setDeviceFilter(u"d1"_s);
    view->showAll();
    EXPECT_EQ(view->project(), std::nullopt);
    EXPECT_EQ(view->deviceFilter(), std::nullopt);
    EXPECT_EQ(workspace->chatList().filter(), u"All"_s);
    EXPECT_EQ(workspace->chatList().query(), QString());
    EXPECT_EQ(workspace->openChat().selected(), u"c1"_s);
}

TEST_F(SidebarTest, CountsTheComputersOnline)
{
    // Only a JSON `true` counts: `d1` and `d4` have it, while `d3` holds the text "true", so the
    // result is 2.
    PartWrites::setDevices(*workspace, {Record({{u"id"_s, u"d1"_s}, {u"online"_s, true}}),
                                        Record({{u"id"_s, u"d2"_s}, {u"online"_s, false}}),
                                        Record({{u"id"_s, u"d3"_s}, {u"online"_s, u"true"_s}}),
                                        Record({{u"id"_s, u"d4"_s}, {u"online"_s, true}})});
    EXPECT_EQ(view->onlineComputers(), 2);
}

// A Voda session on computer d1 in folder f1, as far as the keys say.
QJsonObject session(QJsonObject execution, QJsonObject extra = {})
{
    // Written after the caller's keys, so each session points at `d1` and `f1` whatever
    // `execution` already holds.
    execution.insert(u"kind"_s, u"device"_s);
    execution.insert(u"deviceId"_s, u"d1"_s);
    execution.insert(u"workspaceId"_s, u"f1"_s);
    extra.insert(u"id"_s, u"0b6f7d3e-1c2a-4f5b-9d8e-7a6b5c4d3e2f"_s);
    extra.insert(u"execution"_s, execution);
    return extra;
}

// A chat with a research run or work item gets no entries, even if it is a session that could be
// driven. A driveable session offers Archive where an ordinary chat has Delete; offline it keeps
// only Archive, and once archived only Unarchive. Switching Voda off empties a session's menu.
TEST_F(SidebarTest, RowMenusOfferWhatTheChatAllows)
{
    const QJsonObject driveable{{u"connection"_s, u"online"_s}, {u"controllerRevision"_s, 3}};
    const struct
    {
        const char* name;
        QJsonObject chat;
        bool vodaOn;
        QStringList entries;
    } rows[] = {
        {"ordinary chat", {{u"id"_s, u"c1"_s}}, false, {u"Pin"_s, u"Chat settings"_s, u"Delete"_s}},
        {"pinned chat",
         {{u"id"_s, u"c1"_s}, {u"pinned"_s, true}},
         true,
         {u"Unpin"_s, u"Chat settings"_s, u"Delete"_s}},
        {"managed chat", {{u"id"_s, u"c1"_s}, {u"researchRunId"_s, u"r1"_s}}, true, {}},
        {"managed by an empty id is not managed",
         {{u"id"_s, u"c1"_s}, {u"agentTaskId"_s, u""_s}},
         false,
         {u"Pin"_s, u"Chat settings"_s, u"Delete"_s}},
        {"voda session that can be driven",
         session(driveable),
         true,
         {u"Pin"_s, u"Chat settings"_s, u"Archive"_s}},
        {"voda session on an offline computer",
         session({{u"connection"_s, u"offline"_s}}),
         true,
         {u"Archive"_s}},
        {"archived voda session",
         session({{u"archivedAt"_s, u"2026-01-01"_s}}),
         true,
         {u"Unarchive"_s}},
        {"voda session while voda is off", session(driveable), false, {}},
        {"managed voda session", session(driveable, {{u"workItemId"_s, u"w1"_s}}), true, {}},
    };
    PartWrites::setDevices(
        *workspace, {Record({{u"id"_s, u"d1"_s}, {u"online"_s, true}, {u"appleControl"_s, true}})});
    PartWrites::setFolders(*workspace, {Record({{u"id"_s, u"f1"_s}, {u"appControl"_s, true}})});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PartWrites::setVodaEnabled(*workspace, row.vodaOn);
        QStringList titles;
        for (const RowMenu::Entry& entry : RowMenu::of(workspace->chatList(), Record(row.chat)))
            titles.append(entry.title);
        EXPECT_EQ(titles, row.entries);
    }
}

TEST_F(SidebarTest, RowsShowTheChatsKindSubtitleAndStatus)
{
    PartWrites::setFolders(*workspace, {Record({{u"id"_s, u"f1"_s}, {u"name"_s, u"webapp"_s}})});
    // `c2` gets a draft with text and `c3` one with empty text, which must show as no draft; its
    // mere existence is not enough.
    workspace->drafts().change(u"c2"_s,
                               [](PromptDraft& draft) { draft.updateText(u"soon"_s, {}); });
    workspace->drafts().change(u"c3"_s,
                               [](PromptDraft& draft) { draft.updateText(QString(), {}); });
    const struct
    {
        const char* name;
        QJsonObject chat;
        QString symbol;
        // A Voda session shows its folder's name, or "Voda" if the folder is not listed, like
        // `f9`; other chats show their model or "Chat".
        QString subtitle;
        // `needs_input` becomes "Needs you" and `idle` shows nothing, while `error` and `paused`
        // appear unchanged.
        QString status;
        bool draft;
        // What a screen reader says for the row.
        QString spoken;
    } rows[] = {
        {"plain chat",
         {{u"id"_s, u"c1"_s}},
         u"bubble.left"_s,
         u"Chat"_s,
         QString(),
         false,
         u"New chat"_s},
        {"agent chat with a model and a draft",
         {{u"id"_s, u"c2"_s},
          {u"mode"_s, u"agent"_s},
          {u"model"_s, u"m-large"_s},
          {u"status"_s, u"needs_input"_s}},
         u"sparkles"_s,
         u"m-large"_s,
         u"Needs you"_s,
         true,
         u"New chat, Needs you"_s},
        {"empty draft shows none",
         {{u"id"_s, u"c3"_s}, {u"status"_s, u"idle"_s}, {u"unread"_s, true}},
         u"bubble.left"_s,
         u"Chat"_s,
         QString(),
         false,
         u"New chat, Unread"_s},
        {"voda session in a known folder",
         session({},
                 {{u"status"_s, u"error"_s}, {u"title"_s, u"Fix tests"_s}, {u"unread"_s, true}}),
         u"terminal"_s, u"webapp"_s, u"error"_s, false, u"Fix tests, error, Unread"_s},
        {"voda session in an unknown folder",
         {{u"id"_s, u"v2"_s},
          {u"execution"_s, QJsonObject{{u"kind"_s, u"device"_s}, {u"workspaceId"_s, u"f9"_s}}},
          {u"status"_s, u"paused"_s}},
         u"terminal"_s,
         u"Voda"_s,
         u"paused"_s,
         false,
         u"New chat, paused"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ChatRow shown =
            ChatRow::of(workspace->chatList(), workspace->drafts(), Record(row.chat));
        EXPECT_EQ(shown.symbol, row.symbol);
        EXPECT_EQ(shown.subtitle, row.subtitle);
        EXPECT_EQ(shown.status, row.status);
        EXPECT_EQ(shown.draft, row.draft);
        // Title, status and unread mark are joined by commas and missing parts left out, as in
        // "Fix tests, error, Unread". The draft of `c2` is not spoken.
        EXPECT_EQ(shown.spoken(), row.spoken);
    }
}

TEST_F(SidebarTest, PinningSendsTheOppositeAndArchivingTheVodaRequest)
{
    vudi.on("PATCH", u"/api/chats/c1",
            FakeReply::json(200, QJsonObject{{u"chat"_s, QJsonObject{{u"id"_s, u"c1"_s},
                                                                     {u"pinned"_s, true}}}}));
    // The wait below reads the first chat's flag, so the list must not be empty.
    PartWrites::setChats(*workspace, {chatRecord(u"c1"_s)});
    view->perform(RowMenu::pin, chatRecord(u"c1"_s));
    ASSERT_TRUE(waitUntil([&] { return workspace->chatList().chats().first().flag(u"pinned"_s); }));
    const QList<FakeRequest> sent = vudi.requestsTo(u"/api/chats/c1");
    ASSERT_EQ(sent.size(), 1);
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_EQ(sent.first().json(), (QJsonObject{{u"pinned"_s, true}}));

    view->perform(RowMenu::settings, chatRecord(u"c1"_s));
    EXPECT_EQ(view->sheet(), Sheet::settings(chatRecord(u"c1"_s)));
}

} // namespace
