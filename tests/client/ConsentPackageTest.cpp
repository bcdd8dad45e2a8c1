/*
 * Checks how ConsentPackage::fromEvents turns a list of event records into one optional package.
 * The events are assembled by consent() and event(), or parsed from JSON text where their shape
 * has to be wrong, and then go through read(). The last event of kind consent decides the result:
 * a faulty digest or refs list gives no package at all, while a mistyped part inside a good
 * reference merely reads as empty. The last two tests settle which message values count and which
 * project permissions are still pending.
 */
#include "client/actions/ConsentPackage.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString digest =
    QStringLiteral("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824");
// projectA is in lower case and projectB in upper case, so together they show that both forms are
// accepted and handed back unchanged. The first test repeats both ids as plain text in its JSON,
// so a change here has to be made there too.
const QString projectA = QStringLiteral("e4d909c2-90d0-4b6c-a94b-1f2b0f7f0a11");
const QString projectB = QStringLiteral("16FD2706-8BAF-433B-82EB-8C7FADA847DA");

// Gives a consent event with exactly one entry in refs. Because `sha` is a QJsonValue, a test can
// also pass a digest that is not text.
Record consent(const QJsonValue& sha, const QJsonObject& package = {},
               const QJsonObject& reference = {})
{
    QJsonObject ref{{QStringLiteral("digest"), sha}, {QStringLiteral("package"), package}};
    // These fields land beside digest and package, not inside the package. They are inserted last,
    // so a field named digest or package would replace the value set above.
    for (auto it = reference.begin(); it != reference.end(); ++it)
        ref.insert(it.key(), it.value());
    return Record(QJsonObject{{QStringLiteral("kind"), QStringLiteral("consent")},
                              {QStringLiteral("seq"), 4},
                              {QStringLiteral("refs"), QJsonArray{ref}}});
}

// The record holds nothing but its kind, so event("consent") is a consent without any refs.
Record event(const char* kind)
{
    return Record(QJsonObject{{QStringLiteral("kind"), QLatin1String(kind)}});
}

std::optional<ConsentPackage> read(const QList<Record>& events)
{
    return ConsentPackage::fromEvents(events);
}

// Objective, acceptance, sources and permissions come from the package, but reasons and message
// from the reference around it. The note after the consent shows that the consent need not be the
// last event in the list.
TEST(ConsentPackageTest, ReadsEveryPartOfTheLatestConsent)
{
    const QJsonObject package = json(R"({
        "objective": "Publish the notes",
        "acceptance": ["built", "linked"],
        "sources": [{"title": "Plan", "locator": "doc://1"}],
        "projectPermissions": [
            {"projectId": "e4d909c2-90d0-4b6c-a94b-1f2b0f7f0a11", "policy": "ask", "revision": 2},
            {"projectId": "not-a-uuid", "policy": "ask"},
            {"projectId": 17},
            {"projectId": "16FD2706-8BAF-433B-82EB-8C7FADA847DA", "policy": "always"}
        ]})");
    const auto result =
        read({event("started"),
              consent(digest.toUpper(), package, json(R"({"reasons": ["personal", "project"],
                                               "message": "Hello"})")),
              event("note")});
    ASSERT_TRUE(result);
    // Upper-case hexadecimal digits are valid, and the digest is kept as received rather than
    // folded to lower case.
    EXPECT_EQ(result->digest, digest.toUpper());
    EXPECT_EQ(result->objective, QStringLiteral("Publish the notes"));
    EXPECT_EQ(result->acceptance, (QStringList{QStringLiteral("built"), QStringLiteral("linked")}));
    ASSERT_EQ(result->sources.size(), 1);
    EXPECT_EQ(result->sources.first().title(), QStringLiteral("Plan"));
    // Two of the four permissions survive: "not-a-uuid" and the number 17 are dropped singly,
    // without spoiling the list or its order. Acceptance and reasons behave differently, as one
    // wrong item there empties the whole list.
    ASSERT_EQ(result->projects.size(), 2);
    EXPECT_EQ(result->projects[0].text(QStringLiteral("projectId")), projectA);
    EXPECT_EQ(result->projects[1].text(QStringLiteral("projectId")), projectB);
    EXPECT_EQ(result->reasons,
              (QStringList{QStringLiteral("personal"), QStringLiteral("project")}));
    EXPECT_EQ(result->message, QStringLiteral("Hello"));
}

TEST(ConsentPackageTest, TheLaterConsentWins)
{
    // Sixty-four letters a form a valid digest, so the second consent is complete in itself and
    // supplies both values checked below.
    const auto result =
        read({consent(digest, json(R"({"objective": "first"})")), event("note"),
              consent(QString(64, QLatin1Char('a')), json(R"({"objective": "second"})"))});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->objective, QStringLiteral("second"));
    EXPECT_EQ(result->digest, QString(64, QLatin1Char('a')));
}

// The rows cover an absent consent event, a digest that is not exactly 64 hexadecimal digits, and
// refs without a usable object. In the last row the newest consent has empty refs, and the search
// must end there: falling back to the good one before it would show a package that a later event
// has replaced.
TEST(ConsentPackageTest, AMalformedLatestConsentGivesNoPackage)
{
    QString notHex = digest;
    // Index 63 is the last of the 64 digits, so the length stays right and the character alone is
    // at fault.
    notHex[63] = QLatin1Char('x');
    const Record emptyRefs = record(R"({"kind": "consent", "refs": []})");
    const Record refsWithText = record(R"({"kind": "consent", "refs": ["x"]})");
    const Record refsAsObject = record(R"({"kind": "consent", "refs": {"digest": "x"}})");
    const struct
    {
        const char* name;
        QList<Record> events;
    } cases[] = {
        {"no events", {}},
        {"no consent event", {event("started"), event("note")}},
        {"kind in another case", {event("Consent")}},
        {"kind that is not text", {record(R"({"kind": 1})")}},
        {"63-digit digest", {consent(digest.left(63))}},
        {"65-digit digest", {consent(digest + QLatin1Char('0'))}},
        {"a digit that is not hexadecimal", {consent(notHex)}},
        {"digest as a number", {consent(12)}},
        {"no refs", {event("consent")}},
        {"empty refs", {emptyRefs}},
        {"refs that are not objects", {refsWithText}},
        {"refs that are not a list", {refsAsObject}},
        {"an earlier good consent does not stand in", {consent(digest), emptyRefs}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(read(row.events));
    }
}

// A valid digest is enough for a package to exist, so callers must expect each of the other parts
// to be empty.
TEST(ConsentPackageTest, MistypedPartsReadAsEmpty)
{
    const auto result = read({Record(
        QJsonObject{{QStringLiteral("kind"), QStringLiteral("consent")},
                    {QStringLiteral("refs"),
                     QJsonArray{QJsonObject{
                         {QStringLiteral("digest"), digest},
                         {QStringLiteral("package"), QStringLiteral("not an object")},
                         {QStringLiteral("reasons"), QJsonArray{QStringLiteral("a"), 2}}}}}})});
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->objective.isEmpty());
    EXPECT_TRUE(result->acceptance.isEmpty());
    EXPECT_TRUE(result->sources.isEmpty());
    EXPECT_TRUE(result->projects.isEmpty());
    EXPECT_TRUE(result->reasons.isEmpty());
    EXPECT_FALSE(result->message);

    // The number 1 empties the list; the valid "a" beside it is not rescued.
    const auto mixed = read({consent(digest, json(R"({"acceptance": ["a", 1]})"))});
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->acceptance.isEmpty());
}

TEST(ConsentPackageTest, AMessageIsTextOrAWholeNumber)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: it would come back as
    // 9007199254740992. That row therefore fails if the number passes through floating point on
    // its way to text.
    const struct
    {
        const char* name;
        QJsonValue message;
        // No value means that the package is still read but has no message, which is why the loop
        // asserts the result before it compares.
        std::optional<QString> expected;
    } cases[] = {
        {"text", QStringLiteral("Post this"), QStringLiteral("Post this")},
        {"whole number", 42, QStringLiteral("42")},
        {"large whole number", qint64(9'007'199'254'740'993), QStringLiteral("9007199254740993")},
        {"empty text", QString(), std::nullopt},
        {"fraction", 4.5, std::nullopt},
        {"boolean", true, std::nullopt},
        {"null", QJsonValue(), std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto result =
            read({consent(digest, {}, QJsonObject{{QStringLiteral("message"), row.message}})});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->message, row.expected);
    }
}

TEST(ConsentPackageTest, PendingPermissionsAreThoseStillToAsk)
{
    const auto result = read({consent(digest, json(R"({"projectPermissions": [
        {"projectId": "00000000-0000-4000-8000-000000000001", "policy": "ask"},
        {"projectId": "00000000-0000-4000-8000-000000000002", "policy": "always"},
        {"projectId": "00000000-0000-4000-8000-000000000003"},
        {"projectId": "00000000-0000-4000-8000-000000000004", "policy": ""},
        {"projectId": "00000000-0000-4000-8000-000000000005", "policy": "Ask"}
    ]})"))});
    ASSERT_TRUE(result);
    // The ids differ in their last digit alone, so right(1) is enough to name a permission. Number
    // 1 says ask, 3 has no policy and 4 has an empty one, and all three are pending; 2 says always
    // and 5 says "Ask", whose capital letter keeps it from matching.
    QStringList pending;
    for (const Record& permission : result->pending())
        pending.append(permission.text(QStringLiteral("projectId")).right(1));
    EXPECT_EQ(pending,
              (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")}));
}

} // namespace
