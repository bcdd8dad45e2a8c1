/*
 * Checks how unsent prompt drafts are saved as JSON and brought back. A DraftSnapshot is built
 * from an origin, a user, a client and the drafts by chat; encoded() writes it, decoded() reads
 * it, and restore() hands the drafts back for the same sign-in only. Bad input is handled at two
 * levels: a missing or mistyped value makes the whole snapshot unreadable, while a key that is not
 * a UUID drops just its own entry.
 */
#include "client/conversation/DraftSnapshot.h"
#include "client/api/Origin.h"
#include "tests/client/JsonFixture.h"

#include <QJsonObject>
#include <gmock/gmock.h>

namespace {

const Origin origin(QStringLiteral("https://vudi.example.test:8443"));
const QString user = QStringLiteral("U1");
const QString client = QStringLiteral("C1");

// Sets the text through updateText() rather than by assignment, as the other tests need a draft in
// the state that typing leaves it in.
PromptDraft typed(const QString& text)
{
    PromptDraft draft;
    draft.updateText(text, std::nullopt);
    return draft;
}

// EXPECT_TRUE does not stop the test, so a failed decode falls back to the input instead of
// dereferencing an empty optional.
DraftSnapshot roundTrip(const DraftSnapshot& snapshot)
{
    const auto decoded = DraftSnapshot::decoded(snapshot.encoded());
    EXPECT_TRUE(decoded);
    return decoded.value_or(snapshot);
}

// A draft with an attached file is left out, and so is one whose text is blank, even when it holds
// text for later. Files that are merely held do not keep a draft out, but they leave no trace in
// the entry.
TEST(DraftSnapshot, SavesOnlyTextDraftsWithTheirBlanksKept)
{
    PromptDraft withPhoto = typed(QStringLiteral("caption"));
    withPhoto.add(QString(), {DraftFile(QStringLiteral("p.jpg"), QByteArrayLiteral("j"), true)},
                  false, false, std::nullopt);
    PromptDraft blankButHolding = typed(QStringLiteral(" \n "));
    blankButHolding.heldText = QStringLiteral("held");
    PromptDraft heldFilesOnly = typed(QStringLiteral("  keep me \n"));
    heldFilesOnly.heldFiles = {DraftFile(QStringLiteral("f"), QByteArrayLiteral("x"), false)};

    const DraftSnapshot snapshot(origin, user, client,
                                 {{QStringLiteral("photo"), withPhoto},
                                  {QStringLiteral("blank"), blankButHolding},
                                  {QStringLiteral("text"), heldFilesOnly}});
    EXPECT_EQ(snapshot.origin(), QStringLiteral("https://vudi.example.test:8443"));
    EXPECT_EQ(snapshot.entries().keys(), QStringList{QStringLiteral("text")});
    EXPECT_EQ(snapshot.entries().value(QStringLiteral("text")).text,
              QStringLiteral("  keep me \n"));
    EXPECT_FALSE(snapshot.entries().value(QStringLiteral("text")).held);
}

TEST(DraftSnapshot, WritesTheStoredFormatWithOptionalKeysLeftOut)
{
    PromptDraft plain = typed(QStringLiteral("hi"));
    // Fixed keys replace the generated ones, so the written JSON can be compared whole.
    plain.key = QStringLiteral("11111111-1111-1111-1111-111111111111");
    PromptDraft busy = typed(QStringLiteral("sent"));
    busy.key = QStringLiteral("22222222-2222-2222-2222-222222222222");
    busy.revision = 4;
    busy.followUp = true;
    // Set but empty, which is not the same as unset: it has to be written as "attempt": "",
    // whereas the plain draft has no such key.
    busy.attempt = QString();
    busy.heldText = QStringLiteral("later");
    // Called after the key is set, because the expected "unresolved" is that key; it also accounts
    // for "conflict": true.
    busy.reused();

    const DraftSnapshot snapshot(origin, user, client,
                                 {{QStringLiteral("a"), plain}, {QStringLiteral("b"), busy}});
    const QJsonObject expected = jsonRecord(R"({
      "origin": "https://vudi.example.test:8443", "user": "U1", "client": "C1",
      "entries": {
        "a": {"text": "hi", "key": "11111111-1111-1111-1111-111111111111", "followUp": false},
        "b": {"text": "sent", "key": "22222222-2222-2222-2222-222222222222", "revision": 4,
              "followUp": true, "attempt": "", "held": "later",
              "unresolved": "22222222-2222-2222-2222-222222222222", "conflict": true}
      }})")
                                     .fields();
    // Compares parsed objects, so the order of keys and the spacing of the stored text do not
    // matter.
    EXPECT_EQ(QJsonDocument::fromJson(snapshot.encoded()).object(), expected);
    EXPECT_EQ(roundTrip(snapshot), snapshot);

    // With no drafts the entries are still written, as an empty object, since decoding requires
    // them.
    const DraftSnapshot none(origin, user, client, {});
    EXPECT_EQ(QJsonDocument::fromJson(none.encoded()).object().value(QStringLiteral("entries")),
              QJsonObject());
}

TEST(DraftSnapshot, RestoresOnlyForTheSameNonEmptySignIn)
{
    const DraftSnapshot snapshot(origin, user, client,
                                 {{QStringLiteral("chat"), typed(QStringLiteral("x"))}});
    EXPECT_TRUE(snapshot.restore(origin, user, client));
    EXPECT_FALSE(
        snapshot.restore(Origin(QStringLiteral("https://other.example.test:8443")), user, client));
    // Same host without the port: the port is part of the origin, so this is a different one. The
    // client id below differs only in letter case and is refused as well.
    EXPECT_FALSE(
        snapshot.restore(Origin(QStringLiteral("https://vudi.example.test")), user, client));
    EXPECT_FALSE(snapshot.restore(origin, QStringLiteral("U2"), client));
    EXPECT_FALSE(snapshot.restore(origin, user, QStringLiteral("c1")));

    // Here the sign-in matches exactly, but it is empty. Equality is not enough: user and client
    // must both have a value.
    const DraftSnapshot anonymous(origin, QString(), QString(),
                                  {{QStringLiteral("chat"), typed(QStringLiteral("x"))}});
    EXPECT_FALSE(anonymous.restore(origin, QString(), QString()));
    const DraftSnapshot noClient(origin, user, QString(), {});
    EXPECT_FALSE(noClient.restore(origin, user, QString()));
}

TEST(DraftSnapshot, RestoresDeliveryStateAndDropsEntriesWithoutAUuidKey)
{
    // Unknown keys are ignored, a null revision counts as absent and 3.0 is accepted as the whole
    // number 3. The last two entries have a braced UUID and plain text as keys; they decode, and
    // restore() then drops them.
    const auto snapshot = DraftSnapshot::decoded(R"({
      "origin": "https://vudi.example.test:8443", "user": "U1", "client": "C1", "extra": 1,
      "entries": {
        "plain": {"text": " hi ", "key": "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "followUp": false, "conflict": false,
                  "revision": null, "unknown": [1]},
        "posted": {"text": "p", "key": "AAAAAAAA-0000-0000-0000-000000000001", "followUp": true, "attempt": "steer",
                   "held": "more", "revision": 3.0},
        "rewritten": {"text": "r", "key": "AAAAAAAA-0000-0000-0000-000000000002", "followUp": false,
                      "attempt": "", "unresolved": "AAAAAAAA-0000-0000-0000-000000000009"},
        "conflicted": {"text": "c", "key": "AAAAAAAA-0000-0000-0000-000000000003", "followUp": false,
                       "unresolved": "AAAAAAAA-0000-0000-0000-000000000003", "conflict": true},
        "braced": {"text": "b", "key": "{AAAAAAAA-0000-0000-0000-000000000004}", "followUp": false},
        "short": {"text": "s", "key": "not-a-uuid", "followUp": false}
      }})");
    ASSERT_TRUE(snapshot);
    const auto drafts = snapshot->restore(origin, user, client);
    ASSERT_TRUE(drafts);
    EXPECT_EQ(QSet<QString>(drafts->keyBegin(), drafts->keyEnd()),
              (QSet<QString>{QStringLiteral("plain"), QStringLiteral("posted"),
                             QStringLiteral("rewritten"), QStringLiteral("conflicted")}));

    const PromptDraft plain = drafts->value(QStringLiteral("plain"));
    EXPECT_EQ(plain.text, QStringLiteral(" hi "));
    // The key comes back in the letter case in which it was stored.
    EXPECT_EQ(plain.key, QStringLiteral("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"));
    EXPECT_FALSE(plain.revision);
    EXPECT_FALSE(plain.attempt);
    EXPECT_FALSE(plain.unresolved);
    EXPECT_FALSE(plain.conflict);
    EXPECT_TRUE(plain.files.isEmpty());

    // Posted but not yet known to have arrived: it comes back unconfirmed.
    const PromptDraft posted = drafts->value(QStringLiteral("posted"));
    EXPECT_EQ(posted.revision, 3);
    EXPECT_TRUE(posted.followUp);
    EXPECT_EQ(posted.attempt, QStringLiteral("steer"));
    // The entry has an attempt but no "unresolved", so the draft's own key takes that place.
    EXPECT_EQ(posted.unresolved, posted.key);
    EXPECT_EQ(posted.heldText, QStringLiteral("more"));

    // A stored "unresolved" wins over that default, even though this entry also has an attempt.
    EXPECT_EQ(drafts->value(QStringLiteral("rewritten")).unresolved,
              QStringLiteral("AAAAAAAA-0000-0000-0000-000000000009"));
    EXPECT_TRUE(drafts->value(QStringLiteral("conflicted")).conflict);
}

TEST(DraftSnapshot, ConflictedDraftSurvivesARoundTrip)
{
    PromptDraft draft = typed(QStringLiteral("c"));
    // Posting and then reused() gives the conflict state that has to survive encoding, decoding
    // and restoring, with the same key.
    draft.posting(QJsonObject());
    draft.reused();
    const DraftSnapshot snapshot =
        roundTrip(DraftSnapshot(origin, user, client, {{QStringLiteral("x"), draft}}));
    const PromptDraft restored = snapshot.restore(origin, user, client)->value(QStringLiteral("x"));
    EXPECT_TRUE(restored.conflict);
    EXPECT_EQ(restored.unresolved, draft.key);
    EXPECT_EQ(restored.key, draft.key);
}

// Covers input that is no JSON object, missing or mistyped fields at the top, and the same inside
// an entry. One bad entry is enough to reject the whole snapshot.
TEST(DraftSnapshot, AnyMissingOrMistypedValueMakesItUnreadable)
{
    const char* unreadable[] = {
        "",
        "not json",
        "[]",
        R"({"user":"U","client":"C","entries":{}})",
        R"({"origin":"o","user":"U","client":"C"})",
        R"({"origin":"o","user":"U","client":null,"entries":{}})",
        R"({"origin":"o","user":7,"client":"C","entries":{}})",
        R"({"origin":"o","user":"U","client":"C","entries":[]})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":"text"}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k"}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":1}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"key":"k","followUp":false}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":false,"revision":"3"}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":false,"revision":3.5}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":false,"revision":true}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":false,"attempt":1}}})",
        R"({"origin":"o","user":"U","client":"C","entries":{"a":{"text":"t","key":"k","followUp":false,"conflict":"yes"}}})",
    };
    for (const char* json : unreadable)
        EXPECT_FALSE(DraftSnapshot::decoded(QByteArray(json))) << json;
    // Empty strings are still strings, so this decodes; refusing an empty sign-in is left to
    // restore().
    EXPECT_TRUE(DraftSnapshot::decoded(R"({"origin":"","user":"","client":"","entries":{}})"));
}

} // namespace
