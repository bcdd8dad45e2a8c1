/*
 * Checks what one send leaves behind for each kind of server answer, and what happens when the
 * draft changes while the prompt is still out. The parameterised test sends the same text against
 * a table of answers and compares the draft, the outbox, the open chat's status, the alert and the
 * pending timers. The other tests hold the answer or the draft writer open, change something in
 * between and then release it. The draft's key ties these together: it goes out as clientId and
 * decides which draft an answer belongs to.
 */
#include "tests/app/delivery/DeliveryFixture.h"

#include <ostream>

namespace {

// The four states a draft can end in. An accepted draft leaves the entries, an unresolved one
// keeps its key so the same prompt can be sent again, a conflict stays unresolved but is flagged,
// and a refused one is an ordinary draft again.
enum class Draft
{
    moved,
    unresolved,
    conflict,
    refused,
};

struct Outcome
{
    // Also becomes the suffix of the test name, so it must be unique and use only letters, digits
    // and underscores.
    const char* name;
    FakeReply reply;
    Draft draft;
    // True when the outbox must still list the chat for a later resend.
    bool held;
    QString status;
    // Compared as an optional, so a row with {} demands that no alert was raised at all.
    std::optional<QString> error;
    // The exact list of sleeps left on the virtual clock after the send. An extra timer fails the
    // row just as a missing one does.
    QList<std::chrono::milliseconds> scheduled;
    int expiries = 0;
};

// GoogleTest finds this through the namespace of Outcome; without it a failing row would be
// printed as raw bytes.
void PrintTo(const Outcome& row, std::ostream* out)
{
    *out << row.name;
}

class DeliveryOutcomeTest : public DeliveryFixture, public testing::WithParamInterface<Outcome>
{};

class DeliveryTest : public DeliveryFixture
{};

TEST_P(DeliveryOutcomeTest, SettlesTheDraftTheOutboxAndTheOpenChat)
{
    const Outcome& row = GetParam();
    // The chat has to be open for the delivery to show its status there; a send for a chat that is
    // not open leaves the status untouched.
    workspace->openChat().select(QStringLiteral("c1"));
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    // Read before sending, because an accepted draft is removed and its key could not be looked up
    // afterwards.
    const QString key = keyOf();
    answerPrompts(row.reply);

    sendNow();

    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().first().json().value(QStringLiteral("clientId")), key);
    // Whatever the answer, the chat must be out of the running sends, even when its prompt is
    // still held for a resend.
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
    EXPECT_EQ(workspace->delivery().outbox().pending().contains(QStringLiteral("c1")), row.held);
    EXPECT_EQ(workspace->openChat().status(), row.status);
    EXPECT_EQ(workspace->alerts().error(), row.error);
    EXPECT_EQ(clock.pendingDelays(), row.scheduled);
    EXPECT_EQ(expiries, row.expiries);

    const PromptDraft after = draft();
    switch (row.draft) {
    case Draft::moved:
        EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
        // The epoch goes from absent to 1 once the text has been delivered. The check after the
        // switch makes sure no other outcome touches it, since there the text must stay.
        EXPECT_EQ(workspace->drafts().composerEpoch().value(QStringLiteral("c1")), 1);
        break;
    case Draft::unresolved:
        EXPECT_EQ(after.key, key);
        // Keeping key and unresolved equal marks this very content as possibly delivered. A new
        // key here would make the resend look like a different prompt.
        EXPECT_EQ(after.unresolved, key);
        EXPECT_FALSE(after.conflict);
        break;
    case Draft::conflict:
        EXPECT_EQ(after.unresolved, key);
        EXPECT_TRUE(after.conflict);
        break;
    case Draft::refused:
        EXPECT_EQ(after.key, key);
        // With attempt and unresolved both cleared, nothing ties the draft to the failed send,
        // while its text and key are kept for the user.
        EXPECT_EQ(after.attempt, std::nullopt);
        EXPECT_EQ(after.unresolved, std::nullopt);
        EXPECT_EQ(after.text, QStringLiteral("Hello"));
        break;
    }
    if (row.draft != Draft::moved) {
        EXPECT_FALSE(workspace->drafts().composerEpoch().contains(QStringLiteral("c1")));
    }
}

// The error code, not the status, makes the conflict: the controller_code row is a 409 too, yet it
// ends as a plain refusal with an alert.
const QString keyReused = QStringLiteral("request_key_reused");

// Only a boolean true under ok counts as accepted. A 200 with false, with no ok or with the number
// 1 is as uncertain as a 503 or a dropped connection, so each of those holds the prompt and
// schedules a resend after 2000ms. The 400, 401 and 409 answers are final and leave the outbox
// empty. The 401 raises no alert but reports the expiry once.
INSTANTIATE_TEST_SUITE_P(
    Answers, DeliveryOutcomeTest,
    testing::Values(
        Outcome{"accepted", FakeReply::json(200, okAnswer()), Draft::moved, false, {}, {}, {200ms}},
        Outcome{"ok_false",
                FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), false}}),
                Draft::unresolved,
                true,
                lostStatus(),
                {},
                {2000ms}},
        Outcome{"ok_missing",
                FakeReply::json(200, QJsonObject{}),
                Draft::unresolved,
                true,
                lostStatus(),
                {},
                {2000ms}},
        Outcome{"ok_as_number",
                FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), 1}}),
                Draft::unresolved,
                true,
                lostStatus(),
                {},
                {2000ms}},
        Outcome{"server_error",
                FakeReply::error(503, QStringLiteral("Busy."), QStringLiteral("busy")),
                Draft::unresolved,
                true,
                lostStatus(),
                {},
                {2000ms}},
        Outcome{"dropped_connection",
                FakeReply::json(200, okAnswer()).droppedMidway(),
                Draft::unresolved,
                true,
                lostStatus(),
                {},
                {2000ms}},
        Outcome{"key_reused",
                FakeReply::error(409, QStringLiteral("Already sent."), keyReused),
                Draft::conflict,
                false,
                {},
                {},
                {}},
        Outcome{"refused",
                FakeReply::error(400, QStringLiteral("Too long."), QStringLiteral("too_long")),
                Draft::refused,
                false,
                {},
                QStringLiteral("Too long."),
                {}},
        Outcome{"controller_code",
                FakeReply::error(409, QStringLiteral("Someone else drives it."),
                                 QStringLiteral("controller_changed")),
                Draft::refused,
                false,
                {},
                QStringLiteral("Someone else drives it."),
                {200ms}},
        Outcome{"expired",
                FakeReply::error(401, QStringLiteral("Sign in."), QStringLiteral("auth")),
                Draft::refused,
                false,
                {},
                {},
                {},
                1}),
    [](const testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

// Sends c1 while c2 is open. The status set by hand must survive and no timer may be left, whereas
// the same acceptance for the open chat leaves a 200ms one.
TEST_F(DeliveryTest, AnAcceptedPromptForAnotherChatLeavesTheOpenChatAlone)
{
    PartWrites::setChats(*workspace, {Record(plainChat(QStringLiteral("c1"))),
                                      Record(plainChat(QStringLiteral("c2")))});
    workspace->openChat().select(QStringLiteral("c2"));
    PartWrites::setStatus(*workspace, QStringLiteral("Stop request · soon"));
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    answerPrompts(FakeReply::json(200, okAnswer()));

    sendNow();

    EXPECT_EQ(workspace->drafts().composerEpoch().value(QStringLiteral("c1")), 1);
    EXPECT_FALSE(workspace->drafts().entries().contains(QStringLiteral("c1")));
    EXPECT_EQ(workspace->openChat().status(), QStringLiteral("Stop request · soon"));
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

// Text queued while First is out must not be lost or sent under the old key. It becomes a fresh
// draft with its own key and no attempt, and takes revision 7 from the chat as listed when the
// answer arrives, not the 3 from when the send began.
TEST_F(DeliveryTest, WhatWasAddedDuringTheDeliveryBecomesTheNextDraft)
{
    PartWrites::setChats(*workspace, {Record(sessionChat(QStringLiteral("c1")))});
    driveable();
    workspace->drafts().typeMessage(QStringLiteral("First"), listed(), 0);
    const QString sent = keyOf();
    answerPrompts(FakeReply::json(200, okAnswer()).held());

    const auto done = startSend();
    ASSERT_TRUE(vudi.waitForRequests(1));
    // Queueing is only meaningful once the server holds the request; earlier, the text could still
    // become part of the prompt being built.
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    workspace->drafts().queue(listed(), QStringLiteral("Second"), {}, false);
    // The chat's revision moved on while the prompt was out.
    QJsonObject moved = sessionChat(QStringLiteral("c1"));
    // QJsonObject hands out copies, so the changed execution has to be inserted back into the chat
    // to take effect.
    QJsonObject execution = moved.value(QStringLiteral("execution")).toObject();
    execution.insert(QStringLiteral("controllerRevision"), 7);
    moved.insert(QStringLiteral("execution"), execution);
    workspace->chatList().update(Record(moved));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    const PromptDraft next = draft();
    EXPECT_NE(next.key, sent);
    EXPECT_EQ(next.text, QStringLiteral("Second"));
    EXPECT_EQ(next.revision, 7);
    EXPECT_FALSE(next.attempt.has_value());
    EXPECT_EQ(workspace->drafts().composerEpoch().value(QStringLiteral("c1")), 1);
}

// An acceptance may only clear the draft it was sent from. Here the entry has another key by then,
// so the outbox is emptied but the replacement stays and the epoch is not raised.
TEST_F(DeliveryTest, AnAcceptedPromptWhoseDraftWasReplacedLeavesTheNewDraft)
{
    type(QStringLiteral("c1"), QStringLiteral("First"));
    answerPrompts(FakeReply::json(200, okAnswer()).held());

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    PromptDraft replacement;
    replacement.updateText(QStringLiteral("Other"), std::nullopt);
    PartWrites::setDrafts(*workspace, {{QStringLiteral("c1"), replacement}});
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    EXPECT_TRUE(workspace->delivery().outbox().pending().isEmpty());
    EXPECT_EQ(draft().key, replacement.key);
    EXPECT_EQ(draft().text, QStringLiteral("Other"));
    EXPECT_FALSE(workspace->drafts().composerEpoch().contains(QStringLiteral("c1")));
}

TEST_F(DeliveryTest, ARefusalFoldsWhatWasAddedMeanwhileBackIntoTheDraft)
{
    type(QStringLiteral("c1"), QStringLiteral("First"));
    answerPrompts(FakeReply::error(400, QStringLiteral("No."), QStringLiteral("nope")).held());

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    workspace->drafts().queue(listed(), QStringLiteral("Second"), {}, false);
    // While a send is running, added text is kept apart in heldText, so the text that is out stays
    // as it was sent.
    EXPECT_EQ(draft().heldText, QStringLiteral("Second"));
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return *done; }));

    EXPECT_TRUE(draft().heldText.isEmpty());
    // Checks the order of both parts but leaves open what separates them.
    EXPECT_TRUE(draft().text.startsWith(QStringLiteral("First")));
    EXPECT_TRUE(draft().text.endsWith(QStringLiteral("Second")));
    EXPECT_EQ(workspace->alerts().error(), QStringLiteral("No."));
}

// Proves the order of saving and sending: the prompt may leave only after the write that records
// the attempt has finished.
TEST_F(DeliveryTest, KeptDraftsAreWrittenWithTheAttemptBeforeThePromptLeaves)
{
    auto log = std::make_shared<SaverLog>();
    keepDraftsWith(log);
    type(QStringLiteral("c1"), QStringLiteral("Hello"));
    answerPrompts(FakeReply::json(200, okAnswer()));
    // From here a write stays open until release(), which lets the test stop between the two
    // writes.
    log->holding = true;

    const auto done = startSend();
    ASSERT_TRUE(waitUntil([&] { return log->open.size() == 1; }));
    // The write at the start is under way; the one with the attempt waits behind it.
    log->release();
    ASSERT_TRUE(waitUntil([&] { return log->open.size() == 1; }));
    EXPECT_TRUE(prompts().isEmpty());
    // Two calls show that the open write is the second one and not the first still waiting.
    EXPECT_EQ(log->calls.size(), 2);
    // Switched off before the release, so that later writes finish without another one.
    log->holding = false;
    log->release();

    ASSERT_TRUE(waitUntil([&] { return *done; }));
    EXPECT_EQ(prompts().size(), 1);
}

} // namespace
