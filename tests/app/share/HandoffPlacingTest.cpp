/*
 * Delivers shared drops through the routes against a fake server and checks where each one leaves
 * its traces: the requests sent, the chat's draft and the box of pending drops. A test puts a drop
 * in the box with drop(), then runs the routes' place() on it. Success empties the box and notes
 * the drop's id in upper case among the imported ones. Failure throws and leaves in the box what
 * has not been delivered, together with the chat already chosen for it, so that a later attempt
 * can go on from there.
 */
#include "client/async/Cancelled.h"
#include "tests/app/share/RoutesFixture.h"

namespace HandoffPlacingTestLocal {

// The drop and the owner come by value because the coroutine lives on after the call returns: a
// reference to a temporary such as signIn() would dangle after the first suspension. The routes
// and both flags are references and must outlive the task. Since done is set after the catch, it
// becomes true on success and on cancellation, while another exception skips it and a wait for it
// runs out.
QCoro::Task<void> placeNoting(HandoffRoutes& routes, SharedDrop drop, SignIn owner, bool& cancelled,
                              bool& done)
{
    try {
        co_await routes.place(drop, owner);
    } catch (const Cancelled&) {
        cancelled = true;
    }
    done = true;
}

class HandoffPlacingTest : public RoutesFixture
{
protected:
    void SetUp() override { routes->start(false, false); }

    // Runs the coroutine to its end, so what it throws comes out here and a test can catch it by
    // type.
    void place(const SharedDrop& drop) { awaitTask(routes->place(drop, signIn())); }
};

struct ModeCase
{
    const char* name;
    QStringList files;
    // Fields laid over the fixture's account; an empty object leaves that account as it is.
    QJsonObject account;
    // What the server makes.
    const char* made;
    const char* sentMode;
    const char* sentHarness;
    // Expected of each file that is loaded. The row without files loads nothing, so its value is
    // not compared with anything.
    bool textOnly;
};

class HandoffModeTest : public HandoffPlacingTest, public testing::WithParamInterface<ModeCase>
{};

TEST_P(HandoffModeTest, ANewChatTakesItsModeFromTheFiles)
{
    const ModeCase& c = GetParam();
    // Each pass reads the account afresh and writes it back, so a second field is added to the
    // first instead of replacing it.
    for (auto field = c.account.begin(); field != c.account.end(); ++field) {
        QJsonObject account = workspace->account().fields();
        account.insert(field.key(), field.value());
        workspace->setAccount(Record(account));
    }
    serveNewChat(QStringLiteral("new-1"), QString::fromLatin1(c.made));
    const SharedDrop shared = drop(signIn(), QStringLiteral("Look"), c.files);

    place(shared);

    ASSERT_EQ(posts().size(), 1);
    const QJsonObject body = posts().first().json();
    EXPECT_EQ(body.value(QStringLiteral("mode")).toString(), QString::fromLatin1(c.sentMode));
    EXPECT_EQ(body.value(QStringLiteral("harness")).toString(), QString::fromLatin1(c.sentHarness));
    // The drop has neither a project nor a title, and the keys must then be absent, not sent
    // empty.
    EXPECT_FALSE(body.contains(QStringLiteral("projectId")));
    EXPECT_FALSE(body.contains(QStringLiteral("title")));
    // The count comes first because the loop below would pass on an empty list.
    ASSERT_EQ(loads.size(), c.files.size());
    for (const Load& load : loads)
        EXPECT_EQ(load.textOnly, c.textOnly) << load.name.toStdString();
    EXPECT_EQ(draftText(QStringLiteral("new-1")), QStringLiteral("Look"));
    EXPECT_EQ(draftFiles(QStringLiteral("new-1")), c.files);
    EXPECT_EQ(opened, QStringList{QStringLiteral("new-1")});
    EXPECT_TRUE(pendingIds().isEmpty());
    EXPECT_EQ(handoff.imported(), QStringList{shared.id.toUpper()});
}

// Images alone keep the chat mode or the account's default: a.jpg with b.gif and defaultMode
// "plan" sends "plan". One file of another kind is enough to change that: a.jpg with b.pdf sends
// "agent" and loads both files with textOnly false, and so does a name without an extension.
INSTANTIATE_TEST_SUITE_P(
    Files, HandoffModeTest,
    testing::Values(
        ModeCase{"twoPhotosDefault",
                 {QStringLiteral("a.jpg"), QStringLiteral("b.png")},
                 {},
                 "chat",
                 "chat",
                 "pi",
                 true},
        ModeCase{"twoPhotosAccountDefaults",
                 {QStringLiteral("a.jpg"), QStringLiteral("b.gif")},
                 {{QStringLiteral("defaultMode"), QStringLiteral("plan")},
                  {QStringLiteral("defaultHarness"), QStringLiteral("codex")}},
                 "plan",
                 "plan",
                 "codex",
                 true},
        ModeCase{"photoAndPdf",
                 {QStringLiteral("a.jpg"), QStringLiteral("b.pdf")},
                 {},
                 "agent",
                 "agent",
                 "pi",
                 false},
        ModeCase{"noExtension", {QStringLiteral("README")}, {}, "agent", "agent", "pi", false},
        ModeCase{"textOnly", {}, {}, "chat", "chat", "pi", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The chat is still posted, but without text or files no draft is written and nothing opens. The
// drop counts as finished all the same: it leaves the box and is noted as imported.
TEST_F(HandoffPlacingTest, ADropWithNothingInItMakesAChatAndOpensNone)
{
    serveNewChat(QStringLiteral("new-1"));
    const SharedDrop shared = drop(signIn());
    place(shared);
    EXPECT_EQ(posts().size(), 1);
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(pendingIds().isEmpty());
    EXPECT_EQ(handoff.imported().size(), 1);
}

// The failing file stops the placement after the post, which shows the drop in its halfway state.
// The box then names the new chat and no longer the project, so another attempt has a chat to go
// to.
TEST_F(HandoffPlacingTest, AProjectIsSentOnceAndTheChatIsWrittenBackBeforeTheFilesLoad)
{
    serveNewChat(QStringLiteral("new-1"));
    const SharedDrop shared = drop(signIn(), QStringLiteral("Hi"), {QStringLiteral("a.txt")},
                                   std::nullopt, QStringLiteral("p-1"));
    // The key is the file's name, the value the message its load fails with.
    failing.insert(QStringLiteral("a.txt"), QStringLiteral("That file is too large."));

    EXPECT_THROW(place(shared), HandoffRoutes::Kept);
    EXPECT_EQ(posts().first().json().value(QStringLiteral("projectId")).toString(),
              QStringLiteral("p-1"));
    const QList<SharedDrop> kept = box().pending();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().chat, QStringLiteral("new-1"));
    EXPECT_FALSE(kept.first().project);
}

// The text and one.txt reach the draft, so they are gone from the stored drop. The other two keep
// the position they had in the original list: "1/two.txt" is not renumbered to 0 after the first
// file has left. The exception carries the message of the last failure, and because files remain,
// the drop is not noted as imported.
TEST_F(HandoffPlacingTest, FailedFilesStayWithTheDropAndTheRestReachTheChat)
{
    serveChat(QStringLiteral("c-1"),
              QJsonObject{{QStringLiteral("mode"), QStringLiteral("agent")}});
    const SharedDrop shared =
        drop(signIn(), QStringLiteral("Notes"),
             {QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("three.txt")},
             QStringLiteral("c-1"));
    failing.insert(QStringLiteral("two.txt"), QStringLiteral("Second failed."));
    failing.insert(QStringLiteral("three.txt"), QStringLiteral("Third failed."));

    try {
        place(shared);
        // Reached only if nothing was thrown; without it the checks in the catch block would be
        // skipped and the test would pass.
        ADD_FAILURE();
    } catch (const HandoffRoutes::Kept& kept) {
        EXPECT_EQ(kept.message(), QStringLiteral("Third failed."));
    }
    EXPECT_EQ(draftText(QStringLiteral("c-1")), QStringLiteral("Notes"));
    EXPECT_EQ(draftFiles(QStringLiteral("c-1")), QStringList{QStringLiteral("one.txt")});
    const QList<SharedDrop> kept = box().pending();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept.first().text.isEmpty());
    EXPECT_EQ(kept.first().files,
              (QStringList{QStringLiteral("1/two.txt"), QStringLiteral("2/three.txt")}));
    EXPECT_EQ(kept.first().chat, QStringLiteral("c-1"));
    EXPECT_TRUE(handoff.imported().isEmpty());
    EXPECT_TRUE(posts().isEmpty());
}

// The server has made the chat before its id can be written into the drop's description, and that
// write fails. The id is therefore held in memory, in unsaved() under the drop's id, and the entry
// goes once a later placement succeeds.
TEST_F(HandoffPlacingTest, AFullDiskAfterTheChatWasMadeSendsNoSecondPost)
{
    serveNewChat(QStringLiteral("new-1"));
    const SharedDrop shared = drop(signIn(), QStringLiteral("Hello"));
    breakDescription(shared);

    try {
        place(shared);
        ADD_FAILURE();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), Handoff::storageFull());
        // The failure comes from the disk and not from an answer of the server, so there is no
        // HTTP status to report.
        EXPECT_EQ(error.status(), 0);
    }
    ASSERT_TRUE(handoff.unsaved().contains(shared.id));
    EXPECT_EQ(handoff.unsaved().value(shared.id).chat, QStringLiteral("new-1"));

    repairDescription(shared);
    // The same value goes in again, still without a chat of its own. The id kept in unsaved() is
    // what spares a second post.
    place(shared);
    EXPECT_EQ(posts().size(), 1);
    EXPECT_TRUE(handoff.unsaved().isEmpty());
    EXPECT_EQ(draftText(QStringLiteral("new-1")), QStringLiteral("Hello"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("new-1")});
}

// A 201 alone is not enough: the chat object has no id, so the placement fails with its own
// message. The drop in the box equals the one put in, with no chat written to it.
TEST_F(HandoffPlacingTest, AnAnswerWithoutAChatIdFailsAndLeavesTheDrop)
{
    vudi.on("POST", u"/api/chats",
            FakeReply::json(201, QJsonObject{{QStringLiteral("chat"), QJsonObject{}}}));
    const SharedDrop shared = drop(signIn(), QStringLiteral("Hello"));
    try {
        place(shared);
        ADD_FAILURE();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Could not start a chat for the shared item."));
    }
    EXPECT_EQ(box().pending(), QList<SharedDrop>{shared});
}

TEST_F(HandoffPlacingTest, ASignOutWhileTheChatIsMadeCancelsAndLeavesTheDrop)
{
    serveNewChat(QStringLiteral("new-1"));
    // Registered after serveNewChat so that the post gets this held answer, which arrives only at
    // releaseAll().
    vudi.on("POST", u"/api/chats",
            FakeReply::json(
                201, QJsonObject{{QStringLiteral("chat"),
                                  QJsonObject{{QStringLiteral("id"), QStringLiteral("new-1")}}}})
                .held());
    const SharedDrop shared = drop(signIn(), QStringLiteral("Hello"));
    bool cancelled = false;
    bool done = false;
    QCoro::Task<void> placing = placeNoting(*routes, shared, signIn(), cancelled, done);
    // The request must be on its way before the sign-out, or the test would not cover the gap
    // between the post and its answer.
    ASSERT_TRUE(vudi.waitForRequests(1));
    // True means the sign-in expired, which keeps the drops in the box. A full sign-out would
    // delete them, and the check of the box below would fail.
    handoff.signOut(true);
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(box().pending(), QList<SharedDrop>{shared});
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
}

// An archive date on the chat does not turn the drop away: the draft is written and the chat opens
// as for another named chat.
TEST_F(HandoffPlacingTest, AnArchivedChatNamedByTheDropStillGetsTheDraft)
{
    serveChat(
        QStringLiteral("c-1"),
        QJsonObject{{QStringLiteral("execution"),
                     QJsonObject{{QStringLiteral("archivedAt"), QStringLiteral("2026-01-01")}}}});
    place(drop(signIn(), QStringLiteral("Hi"), {}, QStringLiteral("c-1")));
    EXPECT_EQ(draftText(QStringLiteral("c-1")), QStringLiteral("Hi"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("c-1")});
}

} // namespace HandoffPlacingTestLocal
