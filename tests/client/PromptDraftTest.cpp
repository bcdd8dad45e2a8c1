/*
 * Exercises PromptDraft, a message being composed, from typing through sending to its outcome. A
 * draft carries a key that goes out as clientId; new text renews it, while a resend keeps it. body
 * builds the JSON or throws, posting pins the behaviour in attempt, and next, lost, refused or
 * reused then handles the outcome. While a message is in flight or unconfirmed, additions wait in
 * the held fields until they are folded back or handed to a following draft. The later tables
 * check who may send to a Voda session.
 */
#include "client/conversation/PromptDraft.h"
#include "client/api/VudiError.h"
#include "client/conversation/Controller.h"
#include "client/text/TextRules.h"
#include "tests/client/JsonFixture.h"

#include <QJsonObject>
#include <gmock/gmock.h>

namespace {

// Matches the controller in session below by both kind and id, so me counts as the holder there.
const Controller me{QStringLiteral("macos"), QStringLiteral("ME")};
const Record plainChat = jsonRecord(R"({"id":"chat","execution":{"kind":"sandbox"}})");

DraftFile image(qsizetype bytes = 3)
{
    return DraftFile(QStringLiteral("photo.jpg"), QByteArray(bytes, 'j'), true);
}

// Without an uploaded name the file still counts as waiting for upload, and body refuses the
// draft; with one, body sends just that name.
DraftFile document(std::optional<QString> uploaded = std::nullopt)
{
    DraftFile file(QStringLiteral("notes.txt"), QByteArrayLiteral("notes"), false);
    if (uploaded)
        file.setUploadedName(*uploaded);
    return file;
}

PromptDraft typed(const QString& text, std::optional<qint64> revision = std::nullopt)
{
    PromptDraft draft;
    draft.updateText(text, revision);
    return draft;
}

// Returns the message of the VudiError that the action throws, or a null string if it throws
// nothing, so comparing with QString() means accepted. Status 0 and an empty code mark a refusal
// raised locally, not one built from a server answer.
QString refusal(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.status(), 0);
        EXPECT_TRUE(error.code().isEmpty());
        return error.message();
    }
    return {};
}

TEST(PromptDraft, StartsEmptyWithAFreshUpperCaseKey)
{
    const PromptDraft draft;
    EXPECT_TRUE(TextRules::isUuid(draft.key));
    EXPECT_EQ(draft.key, draft.key.toUpper());
    EXPECT_NE(draft.key, PromptDraft().key);
    EXPECT_TRUE(draft.empty());
    EXPECT_FALSE(draft.holding());
    // The argument says whether a request is pending, which is enough to make even a fresh draft
    // hold additions.
    EXPECT_FALSE(draft.holds(false));
    EXPECT_TRUE(draft.holds(true));
}

TEST(PromptDraft, UpdateTextRenewsTheKeyOnlyWhenTheTextChanges)
{
    PromptDraft draft = typed(QStringLiteral("hello"), 3);
    EXPECT_EQ(draft.revision, 3);
    const QString key = draft.key;
    // The text is the same, so the key survives, and revision 9 is ignored as well.
    draft.updateText(QStringLiteral("hello"), 9);
    EXPECT_EQ(draft.key, key);

    draft.attempt = QStringLiteral("steer");
    draft.conflict = true;
    draft.updateText(QStringLiteral("hello there"), 9);
    EXPECT_NE(draft.key, key);
    EXPECT_FALSE(draft.attempt);
    EXPECT_FALSE(draft.conflict);
    // The revision records when the draft got its first content.
    EXPECT_EQ(draft.revision, 3);
}

TEST(PromptDraft, EditRenewsTheKeyEvenWhenNothingChanges)
{
    PromptDraft draft = typed(QStringLiteral("x"));
    // attempt is an optional: a contained empty string means sent without a behaviour, whereas no
    // value means not sent.
    draft.attempt = QString();
    draft.unresolved = draft.key;
    draft.conflict = true;
    const QString key = draft.key;
    // An edit with an empty callback still makes a new message. unresolved keeps the old key,
    // since the earlier message may have arrived.
    draft.edit(std::nullopt, [](PromptDraft&) {});
    EXPECT_NE(draft.key, key);
    EXPECT_FALSE(draft.attempt);
    EXPECT_FALSE(draft.conflict);
    EXPECT_EQ(draft.unresolved, key);

    draft.edit(std::nullopt, [](PromptDraft& d) { d.followUp = true; });
    EXPECT_TRUE(draft.followUp);
}

TEST(PromptDraft, ClearingAnUnconfirmedDraftClearsUnresolved)
{
    PromptDraft draft = typed(QStringLiteral("x"));
    draft.attempt = QString();
    draft.lost();
    // Whitespace alone counts as empty, and emptying the draft drops unresolved too, which
    // ordinary typing leaves in place.
    draft.updateText(QStringLiteral(" \n "), std::nullopt);
    EXPECT_TRUE(draft.empty());
    EXPECT_FALSE(draft.unresolved);
}

TEST(PromptDraft, ReviewSetsOnlyTheRevision)
{
    PromptDraft draft = typed(QStringLiteral("x"), 1);
    const QString key = draft.key;
    draft.review(5);
    EXPECT_EQ(draft.revision, 5);
    EXPECT_EQ(draft.key, key);
    EXPECT_EQ(draft.text, QStringLiteral("x"));
}

struct JoinCase
{
    QString first;
    QString second;
    QString joined;
};

// An empty side adds no separator, but a single space counts as text and gets the blank line after
// it. The held text follows the same rule when the draft is busy.
TEST(PromptDraft, AddJoinsTextWithOneBlankLine)
{
    const JoinCase cases[] = {
        {QString(), QStringLiteral("x"), QStringLiteral("x")},
        {QStringLiteral("a"), QString(), QStringLiteral("a")},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a\n\nb")},
        {QStringLiteral(" "), QStringLiteral("b"), QStringLiteral(" \n\nb")},
    };
    for (const JoinCase& row : cases) {
        PromptDraft draft;
        draft.text = row.first;
        draft.add(row.second, {}, false, false, std::nullopt);
        EXPECT_EQ(draft.text, row.joined);

        PromptDraft busy;
        busy.heldText = row.first;
        busy.add(row.second, {}, false, true, std::nullopt);
        EXPECT_EQ(busy.heldText, row.joined);
    }
}

// Each of three things alone makes the draft busy: a pending request, an attempt with a value,
// even an empty string, or an unresolved key.
TEST(PromptDraft, AddWhileBusyWaitsInTheHeldFields)
{
    const auto busyStates = {
        std::function<void(PromptDraft&, bool&)>(
            [](PromptDraft&, bool& pending) { pending = true; }),
        std::function<void(PromptDraft&, bool&)>(
            [](PromptDraft& d, bool&) { d.attempt = QString(); }),
        std::function<void(PromptDraft&, bool&)>(
            [](PromptDraft& d, bool&) { d.unresolved = QStringLiteral("OLD"); }),
    };
    for (const auto& makeBusy : busyStates) {
        PromptDraft draft = typed(QStringLiteral("sent"));
        bool pending = false;
        makeBusy(draft, pending);
        const PromptDraft before = draft;
        // Compares addresses, because receiving returns a reference to the list that takes new
        // files: heldFiles while busy, files otherwise.
        EXPECT_EQ(&draft.receiving(pending), &draft.heldFiles);

        // Even with the replace flag set, a busy draft leaves the text already sent alone. The two
        // calls end up joined by a blank line in heldText, with both files queued.
        draft.add(QStringLiteral("one"), {image()}, true, pending, 4);
        draft.add(QStringLiteral("two"), {document()}, false, pending, 4);
        EXPECT_EQ(draft.key, before.key);
        EXPECT_EQ(draft.text, QStringLiteral("sent"));
        EXPECT_TRUE(draft.files.isEmpty());
        EXPECT_EQ(draft.revision, before.revision);
        EXPECT_EQ(draft.heldText, QStringLiteral("one\n\ntwo"));
        EXPECT_EQ(draft.heldFiles.size(), 2);
        EXPECT_TRUE(draft.holding());
    }
}

TEST(PromptDraft, AddReplacingTextStillAppendsFiles)
{
    PromptDraft draft = typed(QStringLiteral("old"));
    draft.add(QString(), {document()}, false, false, std::nullopt);
    const QString key = draft.key;
    EXPECT_EQ(&draft.receiving(false), &draft.files);
    // The replace flag covers the text but not the files, so the document added before stays and
    // one plus one gives two.
    draft.add(QStringLiteral("new"), {image()}, true, false, std::nullopt);
    EXPECT_EQ(draft.text, QStringLiteral("new"));
    EXPECT_EQ(draft.files.size(), 2);
    EXPECT_NE(draft.key, key);
}

TEST(PromptDraft, ReleaseFoldsHeldContentOnlyOnceNothingIsInFlight)
{
    PromptDraft draft = typed(QStringLiteral("a"));
    draft.heldText = QStringLiteral("b");
    draft.heldFiles = {image()};
    draft.attempt = QStringLiteral("steer");
    draft.release();
    EXPECT_EQ(draft.text, QStringLiteral("a"));

    draft.attempt.reset();
    const QString key = draft.key;
    // With attempt cleared the held content may move over. Folding keeps the key, unlike an edit,
    // and joins the texts by the same blank-line rule as add.
    draft.release();
    EXPECT_EQ(draft.text, QStringLiteral("a\n\nb"));
    EXPECT_EQ(draft.files.size(), 1);
    EXPECT_FALSE(draft.holding());
    EXPECT_EQ(draft.key, key);
}

TEST(PromptDraft, DeliveredMessageHandsOverHeldContent)
{
    PromptDraft draft = typed(QStringLiteral("hello"), 3);
    // The last argument tells body that a run is active, which adds a behaviour: steer by default,
    // followUp when that flag is set.
    const QJsonObject body = draft.body(plainChat, me, std::nullopt, true);
    EXPECT_EQ(body.value(QStringLiteral("behavior")), QStringLiteral("steer"));
    draft.posting(body);
    EXPECT_EQ(draft.attempt, QStringLiteral("steer"));

    EXPECT_FALSE(draft.next(4));

    draft.add(QStringLiteral("more"), {image()}, false, true, 4);
    // The held text and file move into a draft of their own, with a new key and the revision
    // passed to next, 5, not the 4 given to add.
    const auto following = draft.next(5);
    ASSERT_TRUE(following);
    EXPECT_NE(following->key, draft.key);
    EXPECT_EQ(following->text, QStringLiteral("more"));
    EXPECT_EQ(following->files.size(), 1);
    EXPECT_EQ(following->revision, 5);
    EXPECT_FALSE(following->attempt);
    EXPECT_FALSE(following->holding());
}

TEST(PromptDraft, UncertainDeliveryResendsTheSameMessage)
{
    PromptDraft draft = typed(QStringLiteral("hello"));
    // Losing a message that was never posted has no effect, as attempt has no value.
    draft.lost();
    EXPECT_FALSE(draft.unresolved);

    draft.followUp = true;
    draft.posting(draft.body(plainChat, me, std::nullopt, true));
    draft.lost();
    EXPECT_EQ(draft.unresolved, draft.key);

    // The pinned behaviour goes out again after the run ended.
    const QJsonObject resend = draft.body(plainChat, me, std::nullopt, false);
    EXPECT_EQ(resend.value(QStringLiteral("behavior")), QStringLiteral("followUp"));
    EXPECT_EQ(resend.value(QStringLiteral("clientId")), draft.key);

    // Refusing an unconfirmed message changes nothing: it may still have arrived.
    const PromptDraft unconfirmed = draft;
    draft.refused();
    EXPECT_EQ(draft.attempt, unconfirmed.attempt);
    EXPECT_EQ(draft.unresolved, unconfirmed.unresolved);

    // Typing turns it into a new message; the old one stays unconfirmed.
    draft.updateText(QStringLiteral("hello again"), std::nullopt);
    EXPECT_TRUE(draft.unresolved);
    EXPECT_NE(draft.unresolved, draft.key);
    EXPECT_FALSE(draft.attempt);
    // unresolved still names the first message, so this text is held although pending is false and
    // attempt has no value.
    draft.add(QStringLiteral("later"), {}, false, false, std::nullopt);
    EXPECT_EQ(draft.heldText, QStringLiteral("later"));

    draft.posting(draft.body(plainChat, me, std::nullopt, false));
    EXPECT_EQ(draft.attempt, QString());
    // Refusal clears the attempt of the second message, but the first is still unconfirmed, so the
    // held text is not folded in.
    draft.refused();
    EXPECT_FALSE(draft.attempt);
    EXPECT_EQ(draft.heldText, QStringLiteral("later"));
}

// Sending without a behaviour is pinned too: attempt contains an empty string, so a resend during
// a run must not gain steer under the same key.
TEST(PromptDraft, EmptyAttemptResendsWithoutBehaviour)
{
    PromptDraft draft = typed(QStringLiteral("hello"));
    draft.posting(draft.body(plainChat, me, std::nullopt, false));
    EXPECT_EQ(draft.attempt, QString());
    EXPECT_FALSE(
        draft.body(plainChat, me, std::nullopt, true).contains(QStringLiteral("behavior")));
}

TEST(PromptDraft, RefusedMessageFoldsHeldContentBack)
{
    PromptDraft draft = typed(QStringLiteral("hello"));
    draft.posting(draft.body(plainChat, me, std::nullopt, false));
    draft.add(QStringLiteral("more"), {document()}, false, true, std::nullopt);
    const QString key = draft.key;
    // Nothing is unresolved here, so the refusal folds the held text and file into the draft under
    // the same key.
    draft.refused();
    EXPECT_FALSE(draft.attempt);
    EXPECT_EQ(draft.text, QStringLiteral("hello\n\nmore"));
    EXPECT_EQ(draft.files.size(), 1);
    EXPECT_FALSE(draft.holding());
    EXPECT_EQ(draft.key, key);
}

TEST(PromptDraft, ReusedKeyMarksTheDraftConflicted)
{
    PromptDraft draft = typed(QStringLiteral("hello"));
    draft.posting(draft.body(plainChat, me, std::nullopt, false));
    // Marks the draft unresolved under its own key and flags a conflict, which lasts until an edit
    // gives it another key.
    draft.reused();
    EXPECT_EQ(draft.unresolved, draft.key);
    EXPECT_TRUE(draft.conflict);
    // "Send as new": an edit that changes nothing makes it a new message.
    draft.edit(std::nullopt, [](PromptDraft&) {});
    EXPECT_FALSE(draft.conflict);
    EXPECT_NE(draft.unresolved, draft.key);
}

TEST(PromptDraft, LimitsAttachmentsPerMessage)
{
    const auto check = [](QList<DraftFile> files) {
        return refusal([&] { PromptDraft::limit(files); });
    };
    const QString tooMany = QStringLiteral("Send fewer attachments in this message.");
    QList<DraftFile> files;
    for (int i = 0; i < 8; ++i)
        files.append(image());
    for (int i = 0; i < 10; ++i)
        files.append(document());
    // Eight images and ten documents pass together; a ninth image or an eleventh document is
    // refused, so the two kinds are counted separately.
    EXPECT_EQ(check(files), QString());
    EXPECT_EQ(check(files + QList{image()}), tooMany);
    EXPECT_EQ(check(files + QList{document()}), tooMany);

    // Two halves of 11,534,336 bytes reach 23,068,672 exactly and pass, while one byte more is
    // refused. The document's five bytes do not count, or the first of these checks would fail.
    const qsizetype half = 23'068'672 / 2;
    EXPECT_EQ(check({image(half), image(half), document()}), QString());
    EXPECT_EQ(check({image(half), image(half + 1)}), tooMany);
}

TEST(PromptDraft, BodyOfAPlainChat)
{
    PromptDraft draft = typed(QStringLiteral("  look \n"));
    // The comparison is exact: spaces and the newline are sent as typed, and members that do not
    // apply are left out rather than sent empty.
    EXPECT_EQ(draft.body(plainChat, me, std::nullopt, false),
              (QJsonObject{{QStringLiteral("text"), QStringLiteral("  look \n")},
                           {QStringLiteral("clientId"), draft.key}}));

    // Images and documents alternate to show that body sorts them into two lists, with the stored
    // names in the order they were added.
    draft.add(QString(),
              {image(), document(QStringLiteral("stored-1")), image(),
               document(QStringLiteral("stored-2"))},
              false, false, std::nullopt);
    const QJsonObject body = draft.body(plainChat, me, std::nullopt, true);
    // ampq is the Base64 form of the three j bytes that image() holds by default.
    const QJsonObject photo{{QStringLiteral("data"), QStringLiteral("ampq")},
                            {QStringLiteral("mimeType"), QStringLiteral("image/jpeg")}};
    EXPECT_EQ(body.value(QStringLiteral("images")), (QJsonArray{photo, photo}));
    EXPECT_EQ(body.value(QStringLiteral("attachments")),
              (QJsonArray{QStringLiteral("stored-1"), QStringLiteral("stored-2")}));
    EXPECT_EQ(body.value(QStringLiteral("behavior")), QStringLiteral("steer"));
    EXPECT_FALSE(body.contains(QStringLiteral("client")));
    EXPECT_FALSE(body.contains(QStringLiteral("expectedControllerRevision")));

    draft.add(QString(), {document()}, false, false, std::nullopt);
    EXPECT_EQ(refusal([&] { draft.body(plainChat, me, std::nullopt, false); }),
              QStringLiteral("Some files still need uploading."));
}

TEST(PromptDraft, BlankDraftIsRefusedFirst)
{
    const PromptDraft blank = typed(QStringLiteral(" \n\t"));
    EXPECT_TRUE(blank.empty());
    const Record voda = jsonRecord(R"({"execution":{"kind":"device"}})");
    // This session has no device, which alone would be refused as read-only; the blank message is
    // reported instead, so that check comes first.
    EXPECT_EQ(refusal([&] { blank.body(voda, me, std::nullopt, false); }),
              QStringLiteral("Type a message or add a photo."));

    PromptDraft photoOnly;
    photoOnly.add(QString(), {image()}, false, false, std::nullopt);
    EXPECT_FALSE(photoOnly.empty());
    EXPECT_EQ(photoOnly.body(plainChat, me, std::nullopt, false).value(QStringLiteral("text")),
              QString());
}

// One row of the control table. device has no value when no device record is known, and an empty
// refusal means body has to succeed.
struct ControlCase
{
    const char* name;
    const char* execution;
    std::optional<const char*> device;
    Controller controller;
    std::optional<qint64> revision;
    QString refusal;
};

void PrintTo(const ControlCase& row, std::ostream* out)
{
    *out << row.name;
}

class PromptDraftControl : public testing::TestWithParam<ControlCase>
{};

TEST_P(PromptDraftControl, GuardsVodaSessionsOnComputers)
{
    const ControlCase& row = GetParam();
    const Record chat(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("chat")},
                    {QStringLiteral("execution"), jsonRecord(row.execution).fields()}});
    const std::optional<Record> device =
        row.device ? std::optional(jsonRecord(*row.device)) : std::nullopt;
    PromptDraft draft = typed(QStringLiteral("go"), row.revision);
    const QString error = refusal([&] {
        // In a refused row body throws before the checks below, so they run for accepted rows,
        // where revision has a value to dereference.
        const QJsonObject body = draft.body(chat, row.controller, device, false);
        EXPECT_EQ(body.value(QStringLiteral("client")), row.controller.fields());
        EXPECT_EQ(body.value(QStringLiteral("expectedControllerRevision")),
                  QJsonValue(*row.revision));
    });
    EXPECT_EQ(error, row.refusal);
}

// Baseline for the table: a session on device D at revision 7, held by macos ME. The rows below
// vary it, the device, the sender or the revision.
const char* session =
    R"({"kind":"device","deviceId":"D","controllerRevision":7,"controller":{"kind":"macos","id":"ME"}})";
const char* device = R"({"id":"D","online":true,"appleControl":true})";
const QString readOnly = QStringLiteral("This Voda session is read-only.");
const QString changed =
    QStringLiteral("Session control changed. Review the current controller before sending.");
const QString takeControl = QStringLiteral("Take control before sending.");
const Controller other{QStringLiteral("macos"), QStringLiteral("OTHER")};

// The rows show the order and strictness of the checks. web_kind also differs from the holder's
// kind, yet reports read-only, so the kind of client is judged before the holder. The revision
// must be the number 7; the text "7" does not match. A controller without an id holds nothing, so
// other may send in nobody_holds, while the same id under another kind still has to take control.
// The row names become part of the test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, PromptDraftControl,
    testing::Values(
        ControlCase{"holder", session, device, me, 7, {}},
        ControlCase{
            "nobody_holds",
            R"({"kind":"device","deviceId":"D","controllerRevision":7,"controller":{"kind":"ios"}})",
            device,
            other,
            7,
            {}},
        ControlCase{"no_device", session, std::nullopt, me, 7, readOnly},
        ControlCase{"other_device", session, R"({"id":"E","online":true,"appleControl":true})", me,
                    7, readOnly},
        ControlCase{"offline", session, R"({"id":"D","online":false,"appleControl":true})", me, 7,
                    readOnly},
        ControlCase{"no_apple_control", session, R"({"id":"D","online":true})", me, 7, readOnly},
        ControlCase{
            "archived",
            R"({"kind":"device","deviceId":"D","archivedAt":"2024-01-01T00:00:00Z","controllerRevision":7})",
            device, me, 7, readOnly},
        ControlCase{"web_kind", session, device,
                    Controller{QStringLiteral("web"), QStringLiteral("ME")}, 7, readOnly},
        ControlCase{"no_revision", session, device, me, std::nullopt, changed},
        ControlCase{"stale_revision", session, device, me, 6, changed},
        ControlCase{"revision_as_text",
                    R"({"kind":"device","deviceId":"D","controllerRevision":"7"})", device, me, 7,
                    changed},
        ControlCase{"revision_missing", R"({"kind":"device","deviceId":"D"})", device, me, 7,
                    changed},
        ControlCase{"someone_else", session, device, other, 7, takeControl},
        ControlCase{"same_id_other_kind", session, device,
                    Controller{QStringLiteral("ios"), QStringLiteral("ME")}, 7, takeControl}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PromptDraft, ControlPartOnlyForSessionsOnComputers)
{
    const PromptDraft draft = typed(QStringLiteral("x"));
    EXPECT_TRUE(draft.control(plainChat, me, std::nullopt).isEmpty());
    // The kind is compared with case, so Device does not count as a session on a computer.
    EXPECT_TRUE(draft.control(jsonRecord(R"({"execution":{"kind":"Device"}})"), me, std::nullopt)
                    .isEmpty());
}

TEST(PromptDraft, VodaSessionsTakeOnlyImages)
{
    const Record chat(QJsonObject{{QStringLiteral("execution"), jsonRecord(session).fields()}});
    PromptDraft draft = typed(QStringLiteral("look"), 7);
    draft.add(QString(), {image()}, false, false, 7);
    EXPECT_TRUE(draft.body(chat, me, jsonRecord(device), false).contains(QStringLiteral("images")));

    // The document already has an uploaded name, so the refusal concerns its type, not a missing
    // upload.
    draft.add(QString(), {document(QStringLiteral("stored"))}, false, false, 7);
    EXPECT_EQ(refusal([&] { draft.body(chat, me, jsonRecord(device), false); }),
              QStringLiteral("Voda messages only support images."));
}

} // namespace
