/*
 * Tests the conversation screen's decisions: its title, what stands below the transcript and why,
 * and how drafts, search, menus and the connection line behave. Most tests put the workspace into
 * a state, open a chat through the fixture and ask the view for its answer. Others change the
 * workspace after opening, to show that the view follows lists, drafts and history as they change.
 * Tables of named rows cover the cases where several conditions compete, and their combinations
 * fix which one wins. The fake server is needed where an action sends a request.
 */
#include "tests/app/conversation/screen/ScreenFixture.h"

#include "app/workspace/Workspace.h"
#include "client/text/TextRules.h"
#include "tests/support/WaitUntil.h"

#include <functional>
#include <ostream>

namespace {

using namespace ScreenRecords;

using Lower = ConversationView::Lower;

class ConversationViewTest : public ScreenFixture
{};

// One chat record and the title it should get. The rows leave out the id, which the test adds.
struct TitleRow
{
    const char* name;
    QJsonObject chat;
    QString title;
};

void PrintTo(const TitleRow& row, std::ostream* out)
{
    *out << row.name;
}

class ConversationTitleTest : public ScreenFixture, public testing::WithParamInterface<TitleRow>
{};

TEST_P(ConversationTitleTest, UsesTitleThenLastMessageThenNewChat)
{
    QJsonObject chat = GetParam().chat;
    chat.insert(QStringLiteral("id"), QStringLiteral("c1"));
    EXPECT_EQ(open(chat).title(), GetParam().title);
}

// An empty title falls through to the last message, and an empty last message to "New chat". A
// title that is a number counts as no title and is not turned into "4".
INSTANTIATE_TEST_SUITE_P(
    Titles, ConversationTitleTest,
    testing::Values(
        TitleRow{"title",
                 {{QStringLiteral("title"), QStringLiteral("Plan")},
                  {QStringLiteral("lastMessage"), QStringLiteral("hi")}},
                 QStringLiteral("Plan")},
        TitleRow{"last_message",
                 {{QStringLiteral("title"), QString()},
                  {QStringLiteral("lastMessage"), QStringLiteral("hi")}},
                 QStringLiteral("hi")},
        TitleRow{"neither",
                 {{QStringLiteral("title"), QString()}, {QStringLiteral("lastMessage"), QString()}},
                 QStringLiteral("New chat")},
        TitleRow{"not_text", {{QStringLiteral("title"), 4}}, QStringLiteral("New chat")}));

// One situation of a chat and what stands below its transcript.
struct LowerRow
{
    const char* name;
    // Changes the default situation in place. The parameters start as a Voda chat, a listed device
    // and folder, Voda enabled and no pending question, so a row states just what differs.
    std::function<void(QJsonObject& chat, QJsonObject& device, QJsonObject& folder, bool& voda,
                       bool& question)>
        change;
    Lower lower;
    // What readOnlyReason() gives, which is checked whatever stands below the transcript.
    QString reason;
};

void PrintTo(const LowerRow& row, std::ostream* out)
{
    *out << row.name;
}

class LowerAreaTest : public ScreenFixture, public testing::WithParamInterface<LowerRow>
{};

TEST_P(LowerAreaTest, PicksQuestionComposerOrNoticeWithTheReasonInOrder)
{
    QJsonObject chat = vodaChat();
    QJsonObject computer = device();
    QJsonObject place = folder();
    bool voda = true;
    bool pending = false;
    GetParam().change(chat, computer, place, voda, pending);
    PartWrites::setVodaEnabled(*workspace, voda);
    // An object emptied by the row means that the device is not listed at all, which is a
    // different case from a listed device that is offline. The same goes for the folder.
    if (!computer.isEmpty())
        PartWrites::setDevices(*workspace, {Record(computer)});
    if (!place.isEmpty())
        PartWrites::setFolders(*workspace, {Record(place)});
    // A pending question reaches the view through the transcript's run and not through the chat
    // record.
    if (pending)
        showHistory({}, runWithQuestion(QStringLiteral("q1")));
    ConversationView& view = open(chat);
    EXPECT_EQ(view.lower(), GetParam().lower);
    EXPECT_EQ(view.readOnlyReason(), GetParam().reason);
    // The view hands out a question just when it stands in the lower area. Where a notice wins,
    // the pending question must stay hidden, so its id is empty.
    EXPECT_EQ(view.question().id(),
              GetParam().lower == Lower::Question ? QStringLiteral("q1") : QString());
}

const QString managedReason = QStringLiteral("This conversation is managed by its task.");
const QString offline = QStringLiteral("Computer offline. Reconnect it to continue.");
const QString takeControl = QStringLiteral("Take control to send a message.");
// The last reason in the order, and also what the view gives when the composer is usable. A reason
// by itself therefore does not mean that the chat is read-only; lower() decides that.
const QString waiting = QStringLiteral("Waiting for the Voda session to reconnect.");

// The rows pin an order of precedence. A managed chat gives a notice even with a question pending,
// while a question goes before the notice about another controller. Of the reasons, a missing
// device is named before a missing folder. Rows that combine two conditions are there to fix that
// order, so changing one of the two loses what the row checks.
INSTANTIATE_TEST_SUITE_P(
    Situations, LowerAreaTest,
    testing::Values(
        LowerRow{"plain_chat_composer",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool& voda, bool&) {
                     // Without an execution the chat is a plain one, and turning Voda off must not
                     // take its composer away.
                     chat.remove(QStringLiteral("execution"));
                     voda = false;
                 },
                 Lower::Composer, waiting},
        LowerRow{"plain_chat_question_first",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool& question) {
                     chat.remove(QStringLiteral("execution"));
                     // A plain chat would have its composer here, so this row shows that the
                     // question takes its place.
                     question = true;
                 },
                 Lower::Question, waiting},
        LowerRow{"plain_chat_held_by_another_controller",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     // The new execution holds a controller and nothing else. That is enough for
                     // the notice, even though the chat has no device or folder of its own to
                     // check.
                     chat.insert(QStringLiteral("execution"),
                                 QJsonObject{{QStringLiteral("controller"),
                                              controllerOf(QStringLiteral("ios"),
                                                           QStringLiteral("phone"))}});
                 },
                 Lower::Notice, takeControl},
        LowerRow{"managed_beats_question",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool& question) {
                     // The task id is what marks the chat as managed. The question is pending as
                     // well, to show that it does not get through.
                     chat.insert(QStringLiteral("agentTaskId"), QStringLiteral("t1"));
                     question = true;
                 },
                 Lower::Notice, managedReason},
        LowerRow{"archived",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     setExecution(chat, QStringLiteral("archivedAt"),
                                  QStringLiteral("2026-01-01T00:00:00Z"));
                 },
                 Lower::Notice, QStringLiteral("Archived Voda session")},
        LowerRow{"device_missing_even_with_folder_missing",
                 [](QJsonObject&, QJsonObject& device, QJsonObject& folder, bool&, bool&) {
                     // Both are gone, yet the expected reason is the offline one, so the device is
                     // judged before the folder.
                     device = {};
                     folder = {};
                 },
                 Lower::Notice, offline},
        LowerRow{"device_offline",
                 [](QJsonObject&, QJsonObject& device, QJsonObject&, bool&, bool&) {
                     device.insert(QStringLiteral("online"), false);
                 },
                 Lower::Notice, offline},
        LowerRow{"folder_without_app_control",
                 [](QJsonObject&, QJsonObject&, QJsonObject& folder, bool&, bool&) {
                     // The device is still online here, so the reason can name the folder's own
                     // switch.
                     folder.insert(QStringLiteral("appControl"), false);
                 },
                 Lower::Notice,
                 QStringLiteral("Turn on App control in this folder on the computer.")},
        LowerRow{"device_without_apple_control",
                 [](QJsonObject&, QJsonObject& device, QJsonObject&, bool&, bool&) {
                     // The key is removed, not set to false: a device that says nothing about
                     // Apple control is treated as one that lacks it.
                     device.remove(QStringLiteral("appleControl"));
                 },
                 Lower::Notice,
                 QStringLiteral("Apple control requires an updated server and Voda companion.")},
        LowerRow{"another_client_controls",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("ios"), QStringLiteral("phone")));
                 },
                 Lower::Notice, takeControl},
        LowerRow{"another_client_controls_but_question_shows",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool& question) {
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("ios"), QStringLiteral("phone")));
                     // Added to the situation of the row above: the question may show although
                     // someone else has control, while the reason still asks to take control.
                     question = true;
                 },
                 Lower::Question, takeControl},
        LowerRow{"same_id_other_kind_is_not_mine",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     // A controller is this client only if kind and id both match. The id here is
                     // meant to be this client's own, and the differing kind alone makes it
                     // somebody else.
                     setExecution(chat, QStringLiteral("controller"),
                                  controllerOf(QStringLiteral("ios"), QStringLiteral("client-1")));
                 },
                 Lower::Notice, takeControl},
        LowerRow{"mine_and_online",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     setExecution(chat, QStringLiteral("controller"), me());
                 },
                 Lower::Composer, waiting},
        LowerRow{"no_controller", [](QJsonObject&, QJsonObject&, QJsonObject&, bool&, bool&) {},
                 Lower::Composer, waiting},
        LowerRow{"mine_but_session_not_online",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool&) {
                     setExecution(chat, QStringLiteral("controller"), me());
                     // Being in control does not help while the session's connection is down, so
                     // the composer gives way to the waiting notice.
                     setExecution(chat, QStringLiteral("connection"), QStringLiteral("offline"));
                 },
                 Lower::Notice, waiting},
        LowerRow{"voda_off",
                 [](QJsonObject&, QJsonObject&, QJsonObject&, bool& voda, bool&) { voda = false; },
                 Lower::Notice, waiting},
        LowerRow{"no_controller_revision",
                 [](QJsonObject& chat, QJsonObject&, QJsonObject&, bool&, bool& question) {
                     // Without a revision neither the composer nor the pending question is
                     // offered, in contrast to the row where another client has control.
                     setExecution(chat, QStringLiteral("controllerRevision"),
                                  QJsonValue::Undefined);
                     question = true;
                 },
                 Lower::Notice, waiting}),
    [](const testing::TestParamInfo<LowerRow>& info) { return std::string(info.param.name); });

// One combination of transcript state, chat status and management, and whether Stop shows.
struct StopRow
{
    const char* name;
    QString status;
    bool running;
    // Adds a work item id, another of the fields that make a chat managed.
    bool managed;
    bool stop;
};

void PrintTo(const StopRow& row, std::ostream* out)
{
    *out << row.name;
}

class ConversationStopTest : public ScreenFixture, public testing::WithParamInterface<StopRow>
{};

TEST_P(ConversationStopTest, ShowsWhileRunningByTranscriptOrExactStatusUnlessManaged)
{
    QJsonObject chat{{QStringLiteral("id"), QStringLiteral("c1")},
                     {QStringLiteral("status"), GetParam().status}};
    if (GetParam().managed)
        chat.insert(QStringLiteral("workItemId"), QStringLiteral("w1"));
    showHistory({}, QJsonObject{{QStringLiteral("running"), GetParam().running}});
    EXPECT_EQ(open(chat).showsStop(), GetParam().stop);
}

// Either the transcript's running flag or the exact status "running" is enough; "Running" is not.
// The managed row sets both and still expects no Stop, so management is stronger than either.
INSTANTIATE_TEST_SUITE_P(
    Stop, ConversationStopTest,
    testing::Values(StopRow{"idle", QStringLiteral("idle"), false, false, false},
                    StopRow{"status_running", QStringLiteral("running"), false, false, true},
                    StopRow{"status_capitalised", QStringLiteral("Running"), false, false, false},
                    StopRow{"transcript_running", QString(), true, false, true},
                    StopRow{"managed_running", QStringLiteral("running"), true, true, false}),
    [](const testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

TEST_F(ConversationViewTest, StopPostsAbortAndIsDisabledWhileBusy)
{
    vudi.on(
        "POST", "/api/chats/c1/abort",
        FakeReply::json(200, QJsonObject{{QStringLiteral("stop"), QStringLiteral("requested")}}));
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")},
                                   {QStringLiteral("status"), QStringLiteral("running")}});
    // Switching busy on and off while the view is open shows that stopEnabled() is worked out from
    // the present state.
    PartWrites::setBusy(*workspace, true);
    EXPECT_FALSE(view.stopEnabled());
    PartWrites::setBusy(*workspace, false);
    EXPECT_TRUE(view.stopEnabled());
    view.stop();
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo("/api/chats/c1/abort").isEmpty(); }));
    // Stop sends an empty object: the chat is named by the path alone.
    EXPECT_EQ(vudi.requestsTo("/api/chats/c1/abort").first().json(), QJsonObject());
}

// One pair of revisions, the draft's and the chat's, and whether the draft counts as stale.
struct StaleRow
{
    const char* name;
    // False changes the execution's kind to "sandbox", so the chat is no longer a device chat.
    bool device;
    QString text;
    std::optional<qint64> draftRevision;
    QJsonValue chatRevision;
    bool stale;
};

void PrintTo(const StaleRow& row, std::ostream* out)
{
    *out << row.name;
}

class DraftStaleTest : public ScreenFixture, public testing::WithParamInterface<StaleRow>
{};

TEST_P(DraftStaleTest, ComparesOptionalRevisionsOfNonEmptyDeviceDrafts)
{
    QJsonObject chat = vodaChat();
    setExecution(chat, QStringLiteral("controllerRevision"), GetParam().chatRevision);
    if (!GetParam().device)
        setExecution(chat, QStringLiteral("kind"), QStringLiteral("sandbox"));
    ConversationView& view = open(chat);
    // The draft is written after the view was opened, so stale() has to look it up when asked.
    workspace->drafts().change(QStringLiteral("c1"), [&](PromptDraft& draft) {
        draft.text = GetParam().text;
        draft.revision = GetParam().draftRevision;
    });
    EXPECT_EQ(view.stale(), GetParam().stale);
}

// The revisions are compared as optional values: 3 and 3 match, 2 and 3 do not, a missing one
// differs from 3, and two missing ones match. A draft of blanks is never stale, nor is one in a
// chat that is not on a device, even with revisions 1 and 3.
INSTANTIATE_TEST_SUITE_P(
    Stale, DraftStaleTest,
    testing::Values(StaleRow{"same_revision", true, QStringLiteral("hi"), 3, 3, false},
                    StaleRow{"other_revision", true, QStringLiteral("hi"), 2, 3, true},
                    StaleRow{"draft_without_revision", true, QStringLiteral("hi"), std::nullopt, 3,
                             true},
                    StaleRow{"both_absent", true, QStringLiteral("hi"), std::nullopt,
                             QJsonValue::Undefined, false},
                    StaleRow{"chat_without_revision", true, QStringLiteral("hi"), 3,
                             QJsonValue::Undefined, true},
                    StaleRow{"empty_draft_never", true, QStringLiteral(" \n "), 1, 3, false},
                    StaleRow{"not_a_device_chat", false, QStringLiteral("hi"), 1, 3, false}),
    [](const testing::TestParamInfo<StaleRow>& info) { return std::string(info.param.name); });

TEST_F(ConversationViewTest, DraftIsAFreshOneThatIsNotStoredWhenTheChatHasNone)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    EXPECT_TRUE(view.draft().empty());
    EXPECT_FALSE(view.draft().revision.has_value());
    // Reading the draft must not store it. Otherwise opening a chat would be enough to leave an
    // empty draft behind.
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
}

// Goes through the causes one at a time and clears the earlier one before the next check, so that
// each is shown to be enough by itself.
TEST_F(ConversationViewTest, HoldingFollowsSendingAttemptAndUnresolved)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    EXPECT_FALSE(view.holding());
    PartWrites::setSending(*workspace, {QStringLiteral("c1")});
    EXPECT_TRUE(view.holding());
    PartWrites::setSending(*workspace, {});
    // The attempt is a null string but it is set. What counts is that the optional has a value,
    // not that there is text in it.
    workspace->drafts().change(QStringLiteral("c1"),
                               [](PromptDraft& draft) { draft.attempt = QString(); });
    EXPECT_TRUE(view.holding());
    workspace->drafts().change(QStringLiteral("c1"), [](PromptDraft& draft) {
        draft.attempt.reset();
        draft.unresolved = QStringLiteral("key");
    });
    EXPECT_TRUE(view.holding());
    // Held text alone is the draft's business, not the screen's.
    workspace->drafts().change(QStringLiteral("c1"), [](PromptDraft& draft) {
        draft.unresolved.reset();
        draft.heldText = QStringLiteral("later");
    });
    EXPECT_FALSE(view.holding());
}

// A choice from a visual block, by what the draft holds at that moment.
struct ChoiceRow
{
    const char* name;
    QString draft;
    // Whether a send is under way when the choice is made. The choice then goes to the held text
    // and not to the draft's text.
    bool sending;
    // Whether the view must stop and ask between append and replace. This happens only when there
    // is typed text that a replacement would lose.
    bool asks;
    // Draft text after choosing (and, when asked, after the button).
    QString afterAppend;
    QString afterReplace;
};

void PrintTo(const ChoiceRow& row, std::ostream* out)
{
    *out << row.name;
}

class VisualChoiceTest : public ScreenFixture, public testing::WithParamInterface<ChoiceRow>
{
protected:
    ConversationView& prepare()
    {
        ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
        // Typed before sending begins, so the old text is part of the message under way and not of
        // what is held for later.
        if (!GetParam().draft.isEmpty())
            type(QStringLiteral("c1"), GetParam().draft);
        if (GetParam().sending)
            PartWrites::setSending(*workspace, {QStringLiteral("c1")});
        return view;
    }

    // Reads the field the choice should have landed in. While sending that is the held text, so
    // the message under way is left out of the comparison.
    QString draftText() const
    {
        const PromptDraft draft = workspace->drafts().entries().value(QStringLiteral("c1"));
        return GetParam().sending ? draft.heldText : draft.text;
    }
};

TEST_P(VisualChoiceTest, AppendKeepsBothParts)
{
    ConversationView& view = prepare();
    view.choose(QStringLiteral("new"));
    // A pending choice is how the view asks. Where it does not ask, choose() has already put the
    // text in place and nothing is left pending.
    EXPECT_EQ(view.choice().has_value(), GetParam().asks);
    if (GetParam().asks)
        view.appendChoice();
    EXPECT_FALSE(view.choice().has_value());
    // Blanks around the parts are the draft's business.
    EXPECT_EQ(TextRules::trimmed(draftText()), GetParam().afterAppend);
}

TEST_P(VisualChoiceTest, ReplaceTakesThePlaceOfTheText)
{
    ConversationView& view = prepare();
    view.choose(QStringLiteral("new"));
    // Rows that do not ask skip the button, so for them this test checks the effect of choose()
    // alone.
    if (GetParam().asks)
        view.replaceChoice();
    EXPECT_EQ(TextRules::trimmed(draftText()), GetParam().afterReplace);
}

// With "old" in the draft the view asks, and the outcome is "old", a blank line and "new" for
// append, or "new" for replace. A draft of blanks has nothing to lose and is filled without
// asking. While sending, "new" goes to the held text without asking, so append and replace give
// the same.
INSTANTIATE_TEST_SUITE_P(
    Choices, VisualChoiceTest,
    testing::Values(ChoiceRow{"empty_draft", QString(), false, false, QStringLiteral("new"),
                              QStringLiteral("new")},
                    ChoiceRow{"only_spaces", QStringLiteral("  \n "), false, false,
                              QStringLiteral("new"), QStringLiteral("new")},
                    ChoiceRow{"text_asks", QStringLiteral("old"), false, true,
                              QStringLiteral("old\n\nnew"), QStringLiteral("new")},
                    ChoiceRow{"sending_appends_to_held", QStringLiteral("old"), true, false,
                              QStringLiteral("new"), QStringLiteral("new")}),
    [](const testing::TestParamInfo<ChoiceRow>& info) { return std::string(info.param.name); });

TEST_F(ConversationViewTest, ReplaceAfterASendStartedAppendsInstead)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    type(QStringLiteral("c1"), QStringLiteral("old"));
    view.choose(QStringLiteral("new"));
    ASSERT_TRUE(view.choice().has_value());
    // The send begins between the question and the answer. The old text is then on its way and may
    // not be replaced, so "new" is held for afterwards and "old" stays in place.
    PartWrites::setSending(*workspace, {QStringLiteral("c1")});
    view.replaceChoice();
    const PromptDraft draft = workspace->drafts().entries().value(QStringLiteral("c1"));
    EXPECT_EQ(draft.text, QStringLiteral("old"));
    EXPECT_EQ(draft.heldText, QStringLiteral("new"));
}

TEST_F(ConversationViewTest, DismissingTheChoiceChangesNothing)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    type(QStringLiteral("c1"), QStringLiteral("old"));
    view.choose(QStringLiteral("new"));
    view.dismissChoice();
    EXPECT_FALSE(view.choice().has_value());
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("c1")).text,
              QStringLiteral("old"));
}

// Opens a chat with four posts, three of which match "deploy", and starts the search with the
// query still empty. Post ids are made of role and number, such as "assistant:2".
class ConversationFindTest : public ScreenFixture
{
protected:
    ConversationFindTest()
    {
        showHistory({entry(QStringLiteral("user"), QStringLiteral("deploy the site"), 1),
                     entry(QStringLiteral("assistant"), QStringLiteral("Déploying now"), 2),
                     entry(QStringLiteral("user"), QStringLiteral("unrelated"), 3),
                     entry(QStringLiteral("assistant"), QStringLiteral("DEPLOY done"), 4)});
        open({{QStringLiteral("id"), QStringLiteral("c1")}});
        screen->findInConversation();
    }
};

TEST_F(ConversationFindTest, StartsAtTheNewestMatchAndWrapsBothWays)
{
    ConversationView& view = *screen;
    // The blanks around the query are ignored. The search also ignores case and accents and finds
    // parts of words: "deploy" matches "Déploying" and "DEPLOY".
    view.setQuery(QStringLiteral("  deploy "));
    EXPECT_EQ(view.matches(), (QStringList{QStringLiteral("user:1"), QStringLiteral("assistant:2"),
                                           QStringLiteral("assistant:4")}));
    EXPECT_EQ(view.matchID(), QStringLiteral("assistant:4"));
    // The search starts at the last of the three matches, so one step forward wraps to the first.
    // The steps back that follow wrap to the last again and then reach the middle one.
    view.move(1, view.matches());
    EXPECT_EQ(view.matchID(), QStringLiteral("user:1"));
    view.move(-1, view.matches());
    EXPECT_EQ(view.matchID(), QStringLiteral("assistant:4"));
    view.move(-1, view.matches());
    EXPECT_EQ(view.matchID(), QStringLiteral("assistant:2"));
}

TEST_F(ConversationFindTest, BlankQueryHasNoMatches)
{
    screen->setQuery(QStringLiteral("   "));
    EXPECT_TRUE(screen->matches().isEmpty());
    EXPECT_FALSE(screen->matchID().has_value());
    // With no matches there is no position to step from, and moving must leave the search without
    // a match.
    screen->move(1, screen->matches());
    EXPECT_FALSE(screen->matchID().has_value());
}

TEST_F(ConversationFindTest, AVanishedMatchMovesToTheLastRemaining)
{
    screen->setQuery(QStringLiteral("deploy"));
    // Steps off the newest match to the middle one, because the test needs a current match that
    // the next history no longer has.
    screen->move(-1, screen->matches());
    ASSERT_EQ(screen->matchID(), QStringLiteral("assistant:2"));
    // Now "assistant:2" is gone and the matches are user:1 and user:5. The view goes to the last
    // of them without the query being set again.
    showHistory({entry(QStringLiteral("user"), QStringLiteral("deploy the site"), 1),
                 entry(QStringLiteral("user"), QStringLiteral("deploy again"), 5),
                 entry(QStringLiteral("user"), QStringLiteral("unrelated"), 3)});
    EXPECT_EQ(screen->matchID(), QStringLiteral("user:5"));
    showHistory({entry(QStringLiteral("user"), QStringLiteral("unrelated"), 3)});
    EXPECT_FALSE(screen->matchID().has_value());
}

TEST_F(ConversationFindTest, AMatchStillPresentStaysWhenPostsArrive)
{
    screen->setQuery(QStringLiteral("deploy"));
    // Wraps from the newest match to the oldest, which is still there in the next history.
    screen->move(1, screen->matches());
    ASSERT_EQ(screen->matchID(), QStringLiteral("user:1"));
    showHistory({entry(QStringLiteral("user"), QStringLiteral("deploy the site"), 1),
                 entry(QStringLiteral("assistant"), QStringLiteral("deploy more"), 6)});
    // The newer match, assistant:6, must not pull the reader away: the jump to the newest is made
    // when the query is set, not when posts arrive.
    EXPECT_EQ(screen->matchID(), QStringLiteral("user:1"));
}

TEST_F(ConversationFindTest, CloseClearsQueryAndMatchAndReopeningStartsEmpty)
{
    screen->setQuery(QStringLiteral("deploy"));
    screen->closeSearch();
    EXPECT_FALSE(screen->finding());
    EXPECT_TRUE(screen->query().isEmpty());
    EXPECT_FALSE(screen->matchID().has_value());
    // Opening the search again must not bring the old query back, so all three values are checked
    // a second time.
    screen->findInConversation();
    EXPECT_TRUE(screen->finding());
    EXPECT_TRUE(screen->query().isEmpty());
    EXPECT_FALSE(screen->matchID().has_value());
}

// Following is switched on again before each action that follows, so that every check speaks for
// one action.
TEST_F(ConversationViewTest, FollowIsTurnedOffByFindAndLoadEarlierAndOnByTheToggle)
{
    vudi.on("GET", "/api/chats/c1",
            FakeReply::json(200, QJsonObject{{QStringLiteral("messages"), QJsonArray()}}));
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    EXPECT_TRUE(view.follow());
    view.findInConversation();
    EXPECT_FALSE(view.follow());
    view.setFollow(true);
    EXPECT_TRUE(view.follow());
    view.loadEarlier();
    EXPECT_FALSE(view.follow());
    view.setFollow(true);
    view.searchEarlier();
    // Unlike loadEarlier(), searching in earlier posts leaves following as it was.
    EXPECT_TRUE(view.follow());
}

// One chat and the entries its menu should offer.
struct MenuRow
{
    const char* name;
    QJsonObject chat;
    bool settings;
    bool transfers;
    QString tools;
    // Checked against two answers of the view, the files-and-changes entry and the Voda bar, which
    // go together in these rows.
    bool inspector;
};

void PrintTo(const MenuRow& row, std::ostream* out)
{
    *out << row.name;
}

class ChatActionsMenuTest : public ScreenFixture, public testing::WithParamInterface<MenuRow>
{};

TEST_P(ChatActionsMenuTest, OffersEntriesByChatKind)
{
    listDriveable();
    ConversationView& view = open(GetParam().chat);
    EXPECT_EQ(view.showsChatSettings(), GetParam().settings);
    EXPECT_EQ(view.showsFilesAndTransfers(), GetParam().transfers);
    EXPECT_EQ(view.toolsTitle(), GetParam().tools);
    EXPECT_EQ(view.showsFilesAndChanges(), GetParam().inspector);
    EXPECT_EQ(view.showsVodaBar(), GetParam().inspector);
}

const QString workspaceTools = QStringLiteral("Workspace, goals and tools");

// Plain and agent chats differ in the transfers entry, which needs the agent mode. A research run
// id makes the agent chat managed: it loses its settings but keeps transfers. The Voda session has
// every entry and a tools title of its own.
INSTANTIATE_TEST_SUITE_P(
    Menu, ChatActionsMenuTest,
    testing::Values(MenuRow{"plain_chat",
                            {{QStringLiteral("id"), QStringLiteral("c1")},
                             {QStringLiteral("mode"), QStringLiteral("chat")}},
                            true,
                            false,
                            workspaceTools,
                            false},
                    MenuRow{"agent_chat",
                            {{QStringLiteral("id"), QStringLiteral("c1")},
                             {QStringLiteral("mode"), QStringLiteral("agent")}},
                            true,
                            true,
                            workspaceTools,
                            false},
                    MenuRow{"managed_agent_chat",
                            {{QStringLiteral("id"), QStringLiteral("c1")},
                             {QStringLiteral("mode"), QStringLiteral("agent")},
                             {QStringLiteral("researchRunId"), QStringLiteral("r")}},
                            false,
                            true,
                            workspaceTools,
                            false},
                    MenuRow{"voda_session", vodaChat(), true, true,
                            QStringLiteral("Full Voda session"), true}),
    [](const testing::TestParamInfo<MenuRow>& info) { return std::string(info.param.name); });

TEST_F(ConversationViewTest, MenuTextsAndWorkspaceSheets)
{
    // The id holds a blank and a slash on purpose. Put into the link unescaped, the slash would
    // split it into two path components.
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c 1/x")},
                                   {QStringLiteral("model"), QStringLiteral("gpt-5")},
                                   {QStringLiteral("harness"), QStringLiteral("codex")}});
    EXPECT_EQ(view.model(), QStringLiteral("gpt-5"));
    // The harness name is shown in capitals, while the model name stays as it is in the record.
    EXPECT_EQ(view.harness(), QStringLiteral("CODEX"));
    // The id is one path component of the link, whatever it holds.
    EXPECT_EQ(view.webLink().toString(QUrl::FullyEncoded),
              vudi.originText() + QStringLiteral("/c/c%201%2Fx"));
    view.openFilesAndTransfers();
    // The sheet is opened with the id as it stands in the record; the escaping belongs to the link
    // alone.
    EXPECT_EQ(sheets.transfersOpen(), QStringLiteral("c 1/x"));
    view.closeTransfers();
    EXPECT_FALSE(sheets.transfersOpen().has_value());
}

struct ConnectionRow
{
    const char* name;
    bool online;
    bool connected;
    std::optional<QString> text;
};

void PrintTo(const ConnectionRow& row, std::ostream* out)
{
    *out << row.name;
}

class ConnectionLineTest : public ScreenFixture, public testing::WithParamInterface<ConnectionRow>
{};

TEST_P(ConnectionLineTest, ShowsOfflineOrReconnecting)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")}});
    // Sets the network state, while the next line sets the state of the feed. The two are
    // independent, so the table can cover each combination of them.
    workspace->openChat().updateLink(GetParam().online, {});
    PartWrites::setConnected(*workspace, GetParam().connected);
    const auto line = view.connectionLine();
    // Turns the optional line into its optional text, so that "no line" can be compared with a
    // row's missing text.
    EXPECT_EQ(line ? std::optional<QString>(line->text) : std::nullopt, GetParam().text);
}

// A lost network is named before a lost feed: with both down the line says "Offline", and
// "Reconnecting" appears when the network is there but the feed is not.
INSTANTIATE_TEST_SUITE_P(
    Connection, ConnectionLineTest,
    testing::Values(ConnectionRow{"all_well", true, true, std::nullopt},
                    ConnectionRow{"feed_down", true, false, QStringLiteral("Reconnecting\u2026")},
                    ConnectionRow{"network_down", false, true, QStringLiteral("Offline")},
                    ConnectionRow{"both_down", false, false, QStringLiteral("Offline")}),
    [](const testing::TestParamInfo<ConnectionRow>& info) { return std::string(info.param.name); });

TEST_F(ConversationViewTest, FollowsTheListedChatAndKeepsTheLastOneWhenItLeaves)
{
    ConversationView& view = open({{QStringLiteral("id"), QStringLiteral("c1")},
                                   {QStringLiteral("title"), QStringLiteral("One")}});
    // Lists the same id with another title. The open view has to take the new record over without
    // being opened again.
    relist({{QStringLiteral("id"), QStringLiteral("c1")},
            {QStringLiteral("title"), QStringLiteral("Two")}});
    EXPECT_EQ(view.title(), QStringLiteral("Two"));
    // With the chat gone from the list, the view keeps the last record it saw, "Two", and does not
    // fall back to "One" or "New chat".
    PartWrites::setChats(*workspace, {});
    EXPECT_EQ(view.title(), QStringLiteral("Two"));
}

} // namespace
