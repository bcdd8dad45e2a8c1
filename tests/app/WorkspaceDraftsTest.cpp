/*
 * Checks when a workspace's drafts are written, deleted, held back or refused. Edits go in through
 * type(), queue() and attach(), and writes come out at a SaverLog, which records each snapshot and
 * decides the answer. The quiet time before a write passes only when a test advances the manual
 * clock, while flush() starts a write at once. With `holding` set a write stays open until
 * release(), so a test can edit, queue more or detach while it is under way.
 */
#include "tests/app/WorkspaceFixture.h"

#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"

namespace {

using namespace std::chrono_literals;

using WorkspaceDraftsTest = WorkspaceFixture;

// Gives an empty text both for a deletion (no snapshot) and for a chat without an entry, so a test
// that must tell them apart checks the optional itself.
QString savedText(const std::optional<DraftSnapshot>& snapshot, const QString& chat)
{
    return snapshot ? snapshot->entries().value(chat).text : QString();
}

// Holds one draft, for chat "a". The client is the one makeWorkspace() uses; origin and user come
// from the caller, so a test can also build a snapshot of another account.
DraftSnapshot snapshotOf(const Origin& origin, const QString& user, const QString& text)
{
    PromptDraft draft;
    draft.updateText(text, {});
    return DraftSnapshot(origin, user, QStringLiteral("client-1"), {{QStringLiteral("a"), draft}});
}

TEST_F(WorkspaceDraftsTest, BurstOfEditsIsWrittenOnceAfterQuiet)
{
    auto log = std::make_shared<SaverLog>();
    workspace->drafts().setSaver(saverFor(log));
    workspace->drafts().restore(
        snapshotOf(api->origin(), QStringLiteral("u1"), QStringLiteral("x")));
    ASSERT_TRUE(workspace->drafts().keepsText());
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).text, QStringLiteral("x"));
    EXPECT_FALSE(workspace->drafts().dirty()) << "a restored snapshot is not written back";
    EXPECT_TRUE(clock.pendingDelays().isEmpty());

    type(QStringLiteral("a"), QStringLiteral("one"));
    clock.advance(100ms);
    type(QStringLiteral("a"), QStringLiteral("one two"));
    clock.advance(100ms);
    type(QStringLiteral("a"), QStringLiteral("one two three"));
    EXPECT_TRUE(workspace->drafts().dirty());
    // Each edit starts the quiet time of 350 ms again. The last edit was at 200 ms, so the write
    // is due at 550 ms: nothing at 549 ms, one call a millisecond later.
    clock.advance(349ms);
    EXPECT_TRUE(log->calls.isEmpty());

    clock.advance(1ms);
    ASSERT_EQ(log->calls.size(), 1);
    EXPECT_EQ(savedText(log->calls[0], QStringLiteral("a")), QStringLiteral("one two three"));
    EXPECT_EQ(log->calls[0]->user(), QStringLiteral("u1"));
    EXPECT_EQ(log->calls[0]->client(), QStringLiteral("client-1"));
    EXPECT_FALSE(workspace->drafts().dirty());
}

TEST_F(WorkspaceDraftsTest, WithoutKeepingEditsScheduleNothing)
{
    auto log = std::make_shared<SaverLog>();
    workspace->drafts().setSaver(saverFor(log));
    type(QStringLiteral("a"), QStringLiteral("hello"));
    EXPECT_FALSE(workspace->drafts().dirty());
    EXPECT_TRUE(clock.pendingDelays().isEmpty());

    keepDraftsWith(log);
    // Detaching ends the writing but not the editing: the next text still lands in memory and sets
    // no timer.
    workspace->drafts().detach();
    type(QStringLiteral("a"), QStringLiteral("hello again"));
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).text,
              QStringLiteral("hello again"));
    EXPECT_TRUE(log->calls.isEmpty());
}

TEST_F(WorkspaceDraftsTest, SnapshotOfAnotherAccountIsIgnored)
{
    // The fixture's account is u1. A snapshot of u2 from the same origin brings in neither its
    // text nor its choice to keep drafts.
    workspace->drafts().restore(
        snapshotOf(api->origin(), QStringLiteral("u2"), QStringLiteral("x")));
    EXPECT_TRUE(workspace->drafts().entries().isEmpty());
    EXPECT_FALSE(workspace->drafts().keepsText());
}

TEST_F(WorkspaceDraftsTest, FailedWriteStopsKeepingAndDeletesTheStoredCopy)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    // Set only after keepDraftsWith(), whose keep(true) already writes once and would otherwise
    // meet the refusal itself.
    log->answer = false;
    type(QStringLiteral("a"), QStringLiteral("hello"));

    // The saver answers without suspending, so the refused write and the deletion that follows it
    // are both done when flush() returns.
    workspace->drafts().flush();

    ASSERT_EQ(log->calls.size(), 2);
    EXPECT_TRUE(log->calls[0]);
    EXPECT_FALSE(log->calls[1]) << "no outdated snapshot stays behind";
    EXPECT_FALSE(workspace->drafts().keepsText());
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("The keyring could not save these drafts. They will "
                             "stay in memory until you leave the app."));
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).text,
              QStringLiteral("hello"));

    type(QStringLiteral("a"), QStringLiteral("hello there"));
    // One second is far past the quiet time, so a write still scheduled would show up as a third
    // call.
    clock.advance(1s);
    EXPECT_EQ(log->calls.size(), 2);
}

TEST_F(WorkspaceDraftsTest, SwitchingKeepingOnAndOff)
{
    type(QStringLiteral("a"), QStringLiteral("hello"));
    workspace->drafts().keep(true);
    EXPECT_TRUE(workspace->drafts().keepsText());
    EXPECT_TRUE(workspace->drafts().dirty()) << "no saver: nothing written, still due";

    auto log = std::make_shared<SaverLog>();
    workspace->drafts().setSaver(saverFor(log));
    log->answer = false;
    // Switching off sends an empty optional, which means delete. When that is refused the user is
    // told, but nothing stays due and the text stays in memory.
    workspace->drafts().keep(false);
    ASSERT_EQ(log->calls.size(), 1);
    EXPECT_FALSE(log->calls[0]);
    EXPECT_FALSE(workspace->drafts().dirty());
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("The keyring could not remove the saved drafts."));
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).text,
              QStringLiteral("hello"));

    log->answer = true;
    // Switching on writes the current text at once, without a new edit or any clock time.
    workspace->drafts().keep(true);
    ASSERT_EQ(log->calls.size(), 2);
    EXPECT_EQ(savedText(log->calls[1], QStringLiteral("a")), QStringLiteral("hello"));
}

TEST_F(WorkspaceDraftsTest, WritesNeverBlockAndTheLastQueuedOneWins)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    // Holding starts after keepDraftsWith(), or the write made there would stay open and block the
    // ones below.
    log->holding = true;
    type(QStringLiteral("a"), QStringLiteral("first"));
    workspace->drafts().flush();
    type(QStringLiteral("a"), QStringLiteral("second"));
    workspace->drafts().flush();
    // The first write is still open, so "second" was only queued, and "third" now takes its place.
    // The saver sees "first" and "third".
    type(QStringLiteral("a"), QStringLiteral("third"));
    workspace->drafts().flush();
    ASSERT_EQ(log->calls.size(), 1) << "one write at a time";

    bool written = false;
    // The lambda object is gone after this statement while its coroutine is still suspended.
    // Captures would dangle, so the drafts and the flag come in as parameters, which live in the
    // coroutine's frame.
    auto wait = [](Drafts* target, bool& done) -> QCoro::Task<void> {
        co_await target->written();
        done = true;
    }(&workspace->drafts(), written);

    // Ending the first write starts the queued one within this call. That one is held as well and
    // needs its own release().
    log->release();
    ASSERT_EQ(log->calls.size(), 2);
    EXPECT_EQ(savedText(log->calls[1], QStringLiteral("a")), QStringLiteral("third"));
    EXPECT_FALSE(written) << "the last write is still under way";
    log->release();
    EXPECT_TRUE(written);
    EXPECT_EQ(log->calls.size(), 2);
    awaitTask(std::move(wait));
    // With no write under way, written() completes instead of waiting for a next one.
    awaitTask(workspace->drafts().written());
}

TEST_F(WorkspaceDraftsTest, FailureOfAnOvertakenWriteIsLeftToTheNewerOne)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    log->holding = true;
    type(QStringLiteral("a"), QStringLiteral("first"));
    workspace->drafts().flush();
    type(QStringLiteral("a"), QStringLiteral("second"));
    workspace->drafts().flush();

    // The answer is read when a held call resumes, so the first write fails and the second
    // succeeds. The first failure neither stops the keeping nor shows an alert, because a newer
    // write was already queued.
    log->answer = false;
    log->release();
    log->answer = true;
    log->release();

    ASSERT_EQ(log->calls.size(), 2);
    EXPECT_EQ(savedText(log->calls[1], QStringLiteral("a")), QStringLiteral("second"));
    EXPECT_TRUE(workspace->drafts().keepsText());
    EXPECT_FALSE(workspace->alerts().error());
}

TEST_F(WorkspaceDraftsTest, DetachingDropsAQueuedWrite)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    log->holding = true;
    type(QStringLiteral("a"), QStringLiteral("first"));
    workspace->drafts().flush();
    type(QStringLiteral("a"), QStringLiteral("second"));
    workspace->drafts().flush();

    workspace->drafts().detach();
    log->release();
    EXPECT_EQ(log->calls.size(), 1);
    // Dropping the queued write must not leave anyone waiting for it.
    awaitTask(workspace->drafts().written());
}

TEST_F(WorkspaceDraftsTest, QueuedContentWaitsWhileItsChatIsSending)
{
    const Record chat = chatRecord(QStringLiteral("a"));
    workspace->drafts().queue(chat, QStringLiteral("draft"), {}, false);
    // From here chat "a" counts as sending, so new content goes to the held fields and leaves the
    // text and files being sent alone.
    PartWrites::setSending(*workspace, {QStringLiteral("a")});
    workspace->drafts().queue(chat, QStringLiteral("later"),
                              {DraftFile(QStringLiteral("n.txt"), "x", false)}, false);

    const PromptDraft draft = workspace->drafts().entries().value(QStringLiteral("a"));
    EXPECT_EQ(draft.text, QStringLiteral("draft"));
    EXPECT_TRUE(draft.files.isEmpty());
    EXPECT_EQ(draft.heldText, QStringLiteral("later"));
    EXPECT_EQ(draft.heldFiles.size(), 1);
}

TEST_F(WorkspaceDraftsTest, AttachingPastTheLimitIsRefusedAndChangesNothing)
{
    const Record chat = chatRecord(QStringLiteral("a"));
    for (int i = 0; i < PromptDraft::maximumImages; ++i)
        workspace->drafts().attach(DraftFile(QStringLiteral("p.jpg"), "jpeg", true), chat);
    // Counting starts after the list is full, so only the refused attach could raise it.
    const auto drafts = announcements(workspace->drafts(), Drafts::Entries);

    EXPECT_THROW(workspace->drafts().attach(DraftFile(QStringLiteral("p.jpg"), "jpeg", true), chat),
                 VudiError);
    EXPECT_EQ(*drafts, 0);
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).files.size(),
              PromptDraft::maximumImages);

    // While a send is under way, the limit counts the files that would wait, not the sent ones.
    PartWrites::setSending(*workspace, {QStringLiteral("a")});
    workspace->drafts().attach(DraftFile(QStringLiteral("p.jpg"), "jpeg", true), chat);
    EXPECT_EQ(workspace->drafts().entries().value(QStringLiteral("a")).heldFiles.size(), 1);
}

} // namespace
