/*
 * Tests the message composer of an open chat: when Send is enabled, which status and held lines
 * show, and what sending does to the stored draft. A test opens a chat on the fixture's screen,
 * builds a Composer on that screen, and then edits the draft store or the workspace state behind
 * it. The composer's answers are read after those edits, so they must follow the current state and
 * not that of construction. The sending tests go through the fake server and wait until the
 * request has arrived and the workspace has stopped sending.
 */
#include "tests/app/conversation/screen/ScreenFixture.h"

#include "app/conversation/Composer.h"
#include "app/workspace/Workspace.h"
#include "tests/support/WaitUntil.h"

#include <ostream>

namespace {

using namespace ScreenRecords;

using Status = Composer::Status;

// Files made here share the same bytes and differ by name, so tests that tell two of them apart
// rely on the id.
DraftFile textFile(const QString& name)
{
    return DraftFile(name, QByteArray("notes"), false);
}

class ComposerTest : public ScreenFixture
{
protected:
    // Opens the chat first because the composer is built on the screen. A second call in the same
    // test replaces the composer, and references from the first call then dangle.
    Composer& composerFor(const QJsonObject& chat)
    {
        open(chat);
        composer = std::make_unique<Composer>(*screen);
        return *composer;
    }

    // A chat with nothing but an id: no execution, so no controller revision that a draft could
    // fall behind.
    Composer& plain() { return composerFor({{QStringLiteral("id"), QStringLiteral("c1")}}); }

    // Edits the draft store directly and not through the composer, which lets a test set fields
    // such as conflict or attempt that typing would not set.
    void change(const std::function<void(PromptDraft&)>& edit)
    {
        workspace->drafts().change(QStringLiteral("c1"), edit);
    }

    // Returns a copy, so a value taken before an action can be compared with the one after it.
    // With no stored draft it is a default-constructed one; use entries().contains() to tell the
    // two apart.
    PromptDraft stored() const { return workspace->drafts().entries().value(QStringLiteral("c1")); }

    QList<FakeRequest> prompts() const { return vudi.requestsTo("/api/chats/c1/prompt"); }

    // Members of the derived class are destroyed before those of the fixture, so the composer goes
    // ahead of the members it may refer to.
    std::unique_ptr<Composer> composer;
};

// What gates Send, in the order it is tested.
struct SendRow
{
    // Also becomes part of the test's name through the generator below, so it must be unique in
    // its table and keep to letters, digits and underscores.
    const char* name;
    QString text;
    bool file;
    // True gives the draft revision 2, false revision 3. The rows show that 3 is the one that
    // passes for this chat.
    bool staleDraft;
    bool conflict;
    bool connected;
    bool enabled;
};

void PrintTo(const SendRow& row, std::ostream* out)
{
    *out << row.name;
}

class SendEnablingTest : public ComposerTest, public testing::WithParamInterface<SendRow>
{};

TEST_P(SendEnablingTest, DisabledForEmptyStaleConflictingOrFeedDown)
{
    listDriveable();
    QJsonObject chat = vodaChat();
    Composer& under = composerFor(chat);
    PartWrites::setConnected(*workspace, GetParam().connected);
    change([&](PromptDraft& draft) {
        draft.text = GetParam().text;
        if (GetParam().file)
            draft.files.append(textFile(QStringLiteral("a.txt")));
        draft.revision =
            GetParam().staleDraft ? std::optional<qint64>(2) : std::optional<qint64>(3);
        draft.conflict = GetParam().conflict;
    });
    EXPECT_EQ(under.sendEnabled(), GetParam().enabled);
}

// The first row is the one where everything is right, and the stale, conflict and feed_down rows
// each change a single condition of it, so a failure points at one gate. Blanks alone do not count
// as a message, but blanks with a file do.
INSTANTIATE_TEST_SUITE_P(
    Send, SendEnablingTest,
    testing::Values(
        SendRow{"text", QStringLiteral("hi"), false, false, false, true, true},
        SendRow{"only_blanks", QStringLiteral(" \n\t "), false, false, false, true, false},
        SendRow{"blanks_with_a_file", QStringLiteral(" \n "), true, false, false, true, true},
        SendRow{"stale", QStringLiteral("hi"), false, true, false, true, false},
        SendRow{"conflict", QStringLiteral("hi"), false, false, true, true, false},
        SendRow{"feed_down", QStringLiteral("hi"), false, false, false, false, false}),
    [](const testing::TestParamInfo<SendRow>& info) { return std::string(info.param.name); });

struct StatusRow
{
    const char* name;
    bool sending;
    bool conflict;
    // Sets the draft's attempt to "steer", which stands for a send whose outcome is not known yet.
    bool attempt;
    Status status;
    QString text;
};

void PrintTo(const StatusRow& row, std::ostream* out)
{
    *out << row.name;
}

class ComposerStatusLineTest : public ComposerTest, public testing::WithParamInterface<StatusRow>
{};

TEST_P(ComposerStatusLineTest, ShowsTheFirstThatApplies)
{
    Composer& under = plain();
    change([&](PromptDraft& draft) {
        draft.text = QStringLiteral("hi");
        draft.conflict = GetParam().conflict;
        if (GetParam().attempt)
            draft.attempt = QStringLiteral("steer");
    });
    if (GetParam().sending)
        PartWrites::setSending(*workspace, {QStringLiteral("c1")});
    EXPECT_EQ(under.status(), GetParam().status);
    EXPECT_EQ(under.statusText(), GetParam().text);
    // Only sending locks the composer. A conflict or an unconfirmed attempt shows a line but
    // leaves the field open to edits.
    EXPECT_EQ(under.disabled(), GetParam().sending);
}

const QString sendingText = QStringLiteral("Sending\u2026");
const QString conflictText =
    QStringLiteral("This message was changed after it may have been sent.");
const QString unconfirmedText =
    QStringLiteral("Not confirmed yet. Send retries it; editing makes it a new message.");

// The rows set several conditions at once to pin the order. With all three the line is Sending;
// without sending, conflict wins over attempt; attempt alone gives NotConfirmed.
INSTANTIATE_TEST_SUITE_P(
    Status, ComposerStatusLineTest,
    testing::Values(
        StatusRow{"nothing", false, false, false, Status::None, QString()},
        StatusRow{"sending_first", true, true, true, Status::Sending, sendingText},
        StatusRow{"conflict_before_attempt", false, true, true, Status::Conflict, conflictText},
        StatusRow{"attempt", false, false, true, Status::NotConfirmed, unconfirmedText}),
    [](const testing::TestParamInfo<StatusRow>& info) { return std::string(info.param.name); });

struct HeldRow
{
    const char* name;
    QString heldText;
    bool heldFile;
    // No value means that no line is shown, which is not the same as an empty line.
    std::optional<QString> line;
};

void PrintTo(const HeldRow& row, std::ostream* out)
{
    *out << row.name;
}

class ComposerHeldLineTest : public ComposerTest, public testing::WithParamInterface<HeldRow>
{};

TEST_P(ComposerHeldLineTest, EndsWithTheHeldTextOrSharedFiles)
{
    Composer& under = plain();
    change([&](PromptDraft& draft) {
        draft.text = QStringLiteral("in flight");
        draft.heldText = GetParam().heldText;
        if (GetParam().heldFile)
            draft.heldFiles.append(textFile(QStringLiteral("b.txt")));
    });
    EXPECT_EQ(under.heldLine(), GetParam().line);
}

// Held text wins over held files: "and tests" with b.txt names the text alone, and "shared files"
// appears when there is no text.
INSTANTIATE_TEST_SUITE_P(
    Held, ComposerHeldLineTest,
    testing::Values(HeldRow{"nothing_held", QString(), false, std::nullopt},
                    HeldRow{"text", QStringLiteral("and tests"), false,
                            QStringLiteral("Added after this message is delivered: and tests")},
                    HeldRow{"text_and_files", QStringLiteral("and tests"), true,
                            QStringLiteral("Added after this message is delivered: and tests")},
                    HeldRow{"only_files", QString(), true,
                            QStringLiteral("Added after this message is delivered: shared files")}),
    [](const testing::TestParamInfo<HeldRow>& info) { return std::string(info.param.name); });

struct DeliveryRow
{
    const char* name;
    QString status;
    bool running;
    bool shown;
};

void PrintTo(const DeliveryRow& row, std::ostream* out)
{
    *out << row.name;
}

class DeliveryPickerTest : public ComposerTest, public testing::WithParamInterface<DeliveryRow>
{};

// Either source is enough: the transcript's running flag or the chat's status. The status is
// compared exactly, so "Running" with a capital does not count.
TEST_P(DeliveryPickerTest, ShownOnlyWhileATurnRuns)
{
    showHistory({}, QJsonObject{{QStringLiteral("running"), GetParam().running}});
    Composer& under = composerFor({{QStringLiteral("id"), QStringLiteral("c1")},
                                   {QStringLiteral("status"), GetParam().status}});
    EXPECT_EQ(under.showsDelivery(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Delivery, DeliveryPickerTest,
    testing::Values(DeliveryRow{"idle", QStringLiteral("idle"), false, false},
                    DeliveryRow{"transcript_running", QString(), true, true},
                    DeliveryRow{"status_running", QStringLiteral("running"), false, true},
                    DeliveryRow{"status_capitalised", QStringLiteral("Running"), false, false}),
    [](const testing::TestParamInfo<DeliveryRow>& info) { return std::string(info.param.name); });

TEST_F(ComposerTest, DeliveryChoiceIsAnEditThatMakesANewMessage)
{
    Composer& under = plain();
    type(QStringLiteral("c1"), QStringLiteral("hi"));
    // Taken after typing and before the choice, so the later difference in keys comes from
    // setFollowUp() and not from the text.
    const QString key = stored().key;
    under.setFollowUp(true);
    EXPECT_TRUE(stored().followUp);
    EXPECT_TRUE(under.followUp());
    EXPECT_NE(stored().key, key);
}

TEST_F(ComposerTest, RemovingOneAttachmentKeepsTheOther)
{
    Composer& under = plain();
    // The two files hold equal bytes, so removal has to go by id; matching by content could take
    // the wrong one or both.
    const DraftFile first = textFile(QStringLiteral("a.txt"));
    const DraftFile second = textFile(QStringLiteral("b.txt"));
    change([&](PromptDraft& draft) { draft.files = {first, second}; });
    under.remove(first.id());
    ASSERT_EQ(under.files().size(), 1);
    EXPECT_EQ(under.files().first().name(), QStringLiteral("b.txt"));
    under.remove(second.id());
    EXPECT_TRUE(under.files().isEmpty());
}

struct KeepRow
{
    const char* name;
    bool storedDraft;
    // Undefined stands for a chat that has no controller revision.
    QJsonValue chatRevision;
    // Expected revision of the draft afterwards. It is not looked at in the row without a stored
    // draft.
    std::optional<qint64> after;
};

void PrintTo(const KeepRow& row, std::ostream* out)
{
    *out << row.name;
}

class KeepDraftTest : public ComposerTest, public testing::WithParamInterface<KeepRow>
{};

TEST_P(KeepDraftTest, AdoptsTheCurrentRevisionAndNothingElse)
{
    listDriveable();
    QJsonObject chat = vodaChat();
    setExecution(chat, QStringLiteral("controllerRevision"), GetParam().chatRevision);
    Composer& under = composerFor(chat);
    if (GetParam().storedDraft) {
        change([](PromptDraft& draft) {
            draft.text = QStringLiteral("hi");
            // Differs from the chat's revision in both rows that store a draft, so the draft
            // starts out stale and keepDraft() has something to change.
            draft.revision = 1;
        });
    }
    const PromptDraft before = stored();
    under.keepDraft();
    // keepDraft() must not create an entry: a chat without a draft still has none afterwards.
    EXPECT_EQ(workspace->drafts().entries().contains(QStringLiteral("c1")), GetParam().storedDraft);
    if (GetParam().storedDraft) {
        EXPECT_EQ(stored().revision, GetParam().after);
        // An unchanged key shows that adopting the revision does not count as an edit, unlike
        // setFollowUp(), which makes a new key.
        EXPECT_EQ(stored().key, before.key);
        EXPECT_EQ(stored().text, before.text);
        EXPECT_FALSE(screen->stale());
    }
}

// From revision 1 the draft goes to 7 when the chat has 7, and to no revision when the chat has
// none. An absent revision is adopted like any other, and the draft is no longer stale.
INSTANTIATE_TEST_SUITE_P(
    Keep, KeepDraftTest,
    testing::Values(KeepRow{"adopts_revision", true, 7, 7},
                    KeepRow{"chat_without_revision", true, QJsonValue::Undefined, std::nullopt},
                    KeepRow{"no_stored_draft", false, 7, std::nullopt}),
    [](const testing::TestParamInfo<KeepRow>& info) { return std::string(info.param.name); });

TEST_F(ComposerTest, SendFollowsTheEndAndPostsTheDraft)
{
    vudi.on("POST", "/api/chats/c1/prompt",
            FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}}));
    vudi.on("GET", "/api/chats/c1", FakeReply::json(200, QJsonObject{}));
    Composer& under = plain();
    PartWrites::setConnected(*workspace, true);
    // Turned off so that the check after send() proves that sending turns it on again.
    screen->setFollow(false);
    under.type(QStringLiteral("hello"), under.epoch());
    under.send();
    EXPECT_TRUE(screen->follow());
    // The arrival of the request is not enough: the draft is cleared and the epoch raised once the
    // send is accepted, so the wait also needs the sending set to be empty.
    ASSERT_TRUE(waitUntil(
        [&] { return !prompts().isEmpty() && workspace->delivery().sending().isEmpty(); }));
    EXPECT_EQ(prompts().first().json().value(QStringLiteral("text")).toString(),
              QStringLiteral("hello"));
    // The accepted send moved the editor on: the old field's late edits are dropped.
    EXPECT_EQ(under.epoch(), 1);
    EXPECT_TRUE(under.text().isEmpty());
    // Passes the epoch from before the send. The composer is at 1 by now, so the text is dropped
    // and the draft stays empty.
    under.type(QStringLiteral("hello again"), 0);
    EXPECT_TRUE(under.text().isEmpty());
}

TEST_F(ComposerTest, SendDoesNothingWhileDisabled)
{
    Composer& under = plain();
    // The missing connection is the one thing that keeps Send disabled here, as the draft does
    // have text.
    PartWrites::setConnected(*workspace, false);
    screen->setFollow(false);
    under.type(QStringLiteral("hello"), under.epoch());
    under.send();
    // Following must stay off too: a refused send may not move the transcript.
    EXPECT_FALSE(screen->follow());
    EXPECT_TRUE(workspace->delivery().sending().isEmpty());
}

TEST_F(ComposerTest, SendAsNewSendsTheSameTextUnderANewKey)
{
    vudi.on("POST", "/api/chats/c1/prompt",
            FakeReply::json(200, QJsonObject{{QStringLiteral("ok"), true}}));
    vudi.on("GET", "/api/chats/c1", FakeReply::json(200, QJsonObject{}));
    Composer& under = plain();
    PartWrites::setConnected(*workspace, true);
    change([](PromptDraft& draft) {
        draft.text = QStringLiteral("again");
        draft.conflict = true;
        // Marks the draft's own key as the unresolved one. Sending again under that key would be
        // the same message, so sendAsNew() has to replace it.
        draft.unresolved = draft.key;
    });
    const QString oldKey = stored().key;
    EXPECT_FALSE(under.sendEnabled());
    under.sendAsNew();
    ASSERT_TRUE(waitUntil(
        [&] { return !prompts().isEmpty() && workspace->delivery().sending().isEmpty(); }));
    const QJsonObject body = prompts().first().json();
    EXPECT_EQ(body.value(QStringLiteral("text")).toString(), QStringLiteral("again"));
    // The key travels as clientId, so this checks on the wire that the text went out as a new
    // message.
    EXPECT_NE(body.value(QStringLiteral("clientId")).toString(), oldKey);
}

TEST_F(ComposerTest, TypingInTheConflictStateClearsIt)
{
    Composer& under = plain();
    change([](PromptDraft& draft) {
        draft.text = QStringLiteral("again");
        draft.conflict = true;
    });
    ASSERT_EQ(under.status(), Status::Conflict);
    // An edit alone is enough to leave the conflict: the changed text counts as another message,
    // and no send is needed.
    under.type(QStringLiteral("again!"), under.epoch());
    EXPECT_EQ(under.status(), Status::None);
}

} // namespace
