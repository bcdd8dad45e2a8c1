/*
 * Checks the JSON forms of SharedDrop and ShareTargets, which another program also reads and
 * writes, together with the rule for who may claim a drop. Writing is compared key by key with
 * literal JSON, then read back to prove that nothing is lost. Reading is strict: a required key
 * that is missing or any key of the wrong type makes fromJson return no value, while null is
 * accepted for the optional chat, project and owner.
 */
#include "client/stores/SharedDrop.h"
#include "client/stores/ShareTargets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SharedDropTestLocal {

namespace {

const SignIn alice{QStringLiteral("https://vudi.example"), QStringLiteral("A"),
                   QStringLiteral("C-1")};
const QString dropId = QStringLiteral("6F1C2B0E-4A57-4D1B-9C3E-2B7A8D9E0F11");

// Comparing parsed objects ignores key order and spacing. Malformed text and non-object JSON both
// come out as an empty object.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A drop without an owner gives Ask. With one, origin and account must both match to give Mine,
// and a different client does not matter; a mismatch in either gives Gone.
TEST(SharedDropClaim, ComparesServerAndAccountButNotClient)
{
    SharedDrop drop = SharedDrop::make(QStringLiteral("hi"), {});
    EXPECT_EQ(drop.claim(alice), SharedDrop::Claim::Ask);

    drop.owner = SignIn{alice.origin, alice.account, QStringLiteral("C-2")};
    EXPECT_EQ(drop.claim(alice), SharedDrop::Claim::Mine);
    drop.owner = SignIn{QStringLiteral("https://other"), alice.account, alice.client};
    EXPECT_EQ(drop.claim(alice), SharedDrop::Claim::Gone);
    drop.owner = SignIn{alice.origin, QStringLiteral("B"), alice.client};
    EXPECT_EQ(drop.claim(alice), SharedDrop::Claim::Gone);
}

TEST(SharedDropMake, GivesAFreshUpperCaseId)
{
    const SharedDrop a = SharedDrop::make({}, {});
    const SharedDrop b = SharedDrop::make({}, {});
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id, a.id.toUpper());
    // 32 hexadecimal digits and 4 hyphens make 36; the form with braces would be 38.
    EXPECT_EQ(a.id.size(), 36);
}

TEST(SharedDropJson, WritesTheSharedFormExactly)
{
    // Times are written as seconds since the start of 2001 in UTC, not since 1970. One day is
    // 86400 seconds, and 1.5 more gives the 86401.5 expected below.
    const QDateTime created =
        QDateTime::fromString(QStringLiteral("2001-01-02T00:00:01.5Z"), Qt::ISODateWithMs);
    SharedDrop drop{dropId, created, QStringLiteral("note"), {QStringLiteral("0/a.txt")}, {},
                    {},     {}};
    // Chat, project and owner are unset here, and the exact comparison shows that their keys are
    // left out rather than written as null.
    EXPECT_EQ(parse(drop.toJson()),
              parse(R"({"id":"6F1C2B0E-4A57-4D1B-9C3E-2B7A8D9E0F11","created":86401.5,)"
                    R"("text":"note","files":["0/a.txt"]})"));

    drop.chat = QStringLiteral("chat-1");
    drop.project = QStringLiteral("p-1");
    drop.owner = alice;
    const QJsonObject full = parse(drop.toJson());
    EXPECT_EQ(full.value(QStringLiteral("chat")), QStringLiteral("chat-1"));
    EXPECT_EQ(full.value(QStringLiteral("project")), QStringLiteral("p-1"));
    EXPECT_EQ(full.value(QStringLiteral("owner")).toObject(), alice.toJson());
    EXPECT_EQ(SharedDrop::fromJson(drop.toJson()), drop);
}

TEST(SharedDropJson, ReadsTimesAndIdsAsTheOtherProgramWritesThem)
{
    const std::optional<SharedDrop> drop = SharedDrop::fromJson(
        R"({"id":"6f1c2b0e-4a57-4d1b-9c3e-2b7a8d9e0f11","created":-1.25,"text":"",)"
        R"("files":[],"chat":null,"project":null,"owner":null})");
    ASSERT_TRUE(drop);
    // The id arrives in lower case and is raised to upper case, the form the box uses for folder
    // names.
    EXPECT_EQ(drop->id, dropId);
    // Negative times lie before 2001: 1.25 seconds before midnight is 23:59:58.750 on the last day
    // of 2000.
    EXPECT_EQ(drop->created,
              QDateTime::fromString(QStringLiteral("2000-12-31T23:59:58.750Z"), Qt::ISODateWithMs));
    EXPECT_EQ(drop->chat, std::nullopt);
    EXPECT_EQ(drop->project, std::nullopt);
    EXPECT_EQ(drop->owner, std::nullopt);
}

TEST(SharedDropJson, RefusesMissingOrMistypedKeys)
{
    const char* valid = R"({"id":"6F1C2B0E-4A57-4D1B-9C3E-2B7A8D9E0F11","created":1,"text":"t",)"
                        R"("files":["0/a"]})";
    // Proves the unspoiled record is readable; otherwise each refusal below could come from a
    // fault in the base text.
    ASSERT_TRUE(SharedDrop::fromJson(valid));
    const QJsonObject base = parse(valid);

    struct Spoil
    {
        const char* key;
        QJsonValue value; // undefined removes the key
    };
    // Each entry damages one key of a fresh copy of the base. The id in braces is a UUID in
    // another notation and is still refused, and a date as text does not replace the number of
    // seconds. The owner object with only an origin shows that nested records are checked too.
    const Spoil spoils[] = {
        {"files", QJsonValue::Undefined},
        {"id", QJsonValue::Undefined},
        {"created", QJsonValue::Undefined},
        {"text", QJsonValue::Undefined},
        {"id", QStringLiteral("{6F1C2B0E-4A57-4D1B-9C3E-2B7A8D9E0F11}")},
        {"id", QStringLiteral("drop")},
        {"created", QStringLiteral("2024-01-01T00:00:00Z")},
        {"created", true},
        {"text", QJsonValue::Null},
        {"files", QJsonArray{1}},
        {"files", QStringLiteral("0/a")},
        {"chat", 5},
        {"project", false},
        {"owner", QJsonObject{{QStringLiteral("origin"), QStringLiteral("o")}}},
        {"owner", QStringLiteral("key")},
    };
    for (const Spoil& spoil : spoils) {
        QJsonObject object = base;
        if (spoil.value.isUndefined())
            object.remove(QLatin1String(spoil.key));
        else
            object.insert(QLatin1String(spoil.key), spoil.value);
        EXPECT_EQ(SharedDrop::fromJson(QJsonDocument(object).toJson()), std::nullopt)
            << spoil.key << " " << QJsonDocument(object).toJson().toStdString();
    }
    // Valid JSON that is not an object is refused just like text that does not parse.
    EXPECT_EQ(SharedDrop::fromJson("[]"), std::nullopt);
    EXPECT_EQ(SharedDrop::fromJson("{"), std::nullopt);
}

TEST(ShareTargetsJson, RoundTripsAndRequiresEveryKey)
{
    const ShareTargets targets{alice,
                               {{QStringLiteral("c1"), QStringLiteral("Chat"), false},
                                {QStringLiteral("p1"), QStringLiteral("Project"), true}}};
    EXPECT_EQ(parse(targets.toJson()),
              parse(R"({"owner":{"origin":"https://vudi.example","account":"A","client":"C-1"},)"
                    R"("targets":[{"id":"c1","title":"Chat","project":false},)"
                    R"({"id":"p1","title":"Project","project":true}]})"));
    EXPECT_EQ(ShareTargets::fromJson(targets.toJson()), targets);

    // A target must state whether it is a project, and as a real boolean: leaving the key out and
    // writing 1 both reject the whole list, not just that target.
    for (
        const char* json :
        {R"({"targets":[]})", R"({"owner":{"origin":"o","account":"a","client":"c"}})",
         R"({"owner":{"origin":"o","account":"a","client":"c"},"targets":[{"id":"c","title":"t"}]})",
         R"({"owner":{"origin":"o","account":"a","client":"c"},)"
         R"("targets":[{"id":"c","title":"t","project":1}]})"})
        EXPECT_EQ(ShareTargets::fromJson(json), std::nullopt) << json;
}

} // namespace

} // namespace SharedDropTestLocal
