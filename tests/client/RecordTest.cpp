/*
 * Pins how Record reads loosely typed JSON and how VudiError turns a failed HTTP answer into a
 * message. Record's accessors meet a missing or mistyped member with an empty value instead of an
 * exception, and title, archived, isVoda and managed follow the same tolerant rules. fromData is
 * the strict way in and throws if the input is not an object. Most checks are table rows, with the
 * JSON snippet itself as the label of a failure.
 */
#include "client/api/Record.h"
#include "client/api/JsonParseError.h"
#include "client/api/VudiError.h"

#include <QJsonDocument>
#include <gmock/gmock.h>

namespace {

// Malformed JSON gives an empty object here without an error, so a typo in a table row shows up as
// missing members.
Record parse(const char* json)
{
    return Record(QJsonDocument::fromJson(QByteArray(json)).object());
}

struct AccessorCase
{
    const char* json;
    QString text;
    std::optional<qint64> number;
    bool flag;
};

void PrintTo(const AccessorCase& row, std::ostream* out)
{
    *out << row.json;
}

// Each row reads member "v" of {"v": <json>} through text (default "d"), number and flag.
class RecordAccessors : public testing::TestWithParam<AccessorCase>
{};

TEST_P(RecordAccessors, FoldMismatchesIntoTheEmptyValue)
{
    const AccessorCase& row = GetParam();
    const Record record = parse((std::string("{\"v\":") + row.json + "}").c_str());
    const QString key = QStringLiteral("v");
    EXPECT_EQ(record.text(key, QStringLiteral("d")), row.text) << row.json;
    EXPECT_EQ(record.number(key), row.number) << row.json;
    EXPECT_EQ(record.flag(key), row.flag) << row.json;
}

// text takes strings alone and swaps an empty one for the default d, though a single space is
// kept. number takes whole values that fit, so 3.0 gives 3, while 12.5 and 1e30 give nothing; a
// bool reads as 1 or 0. flag holds for true and 1, not for 2 or the text true. 9007199254740993 is
// 2^53 + 1, which a double cannot represent, so reading it through a double would return a
// neighbour.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordAccessors,
    testing::Values(AccessorCase{"\"hi\"", QStringLiteral("hi"), std::nullopt, false},
                    AccessorCase{"\" \"", QStringLiteral(" "), std::nullopt, false},
                    AccessorCase{"\"\"", QStringLiteral("d"), std::nullopt, false},
                    AccessorCase{"\"12\"", QStringLiteral("12"), std::nullopt, false},
                    AccessorCase{"\"true\"", QStringLiteral("true"), std::nullopt, false},
                    AccessorCase{"3", QStringLiteral("d"), 3, false},
                    AccessorCase{"3.0", QStringLiteral("d"), 3, false},
                    AccessorCase{"12.5", QStringLiteral("d"), std::nullopt, false},
                    AccessorCase{"1", QStringLiteral("d"), 1, true},
                    AccessorCase{"1.0", QStringLiteral("d"), 1, true},
                    AccessorCase{"0", QStringLiteral("d"), 0, false},
                    AccessorCase{"2", QStringLiteral("d"), 2, false},
                    AccessorCase{"-7", QStringLiteral("d"), -7, false},
                    AccessorCase{"9007199254740993", QStringLiteral("d"), 9007199254740993LL,
                                 false},
                    AccessorCase{"1e30", QStringLiteral("d"), std::nullopt, false},
                    AccessorCase{"true", QStringLiteral("d"), 1, true},
                    AccessorCase{"false", QStringLiteral("d"), 0, false},
                    AccessorCase{"null", QStringLiteral("d"), std::nullopt, false},
                    AccessorCase{"[1]", QStringLiteral("d"), std::nullopt, false},
                    AccessorCase{"{\"a\":1}", QStringLiteral("d"), std::nullopt, false}));

TEST(Record, MissingKeyReadsAsEmpty)
{
    const Record record;
    EXPECT_EQ(record.text(QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(record.number(QStringLiteral("x")), std::nullopt);
    EXPECT_FALSE(record.flag(QStringLiteral("x")));
    EXPECT_TRUE(record.object(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(record.records(QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(record.strings(QStringLiteral("x")).isEmpty());
}

TEST(Record, ListsAreAllOrNothing)
{
    const Record record = parse(R"({"objects":[{"id":"a"},{"id":"b"}], "mixed":[{"id":"a"},null],
        "texts":["a","",  "c"], "textsAndNumber":["a",1], "notArray":{"id":"a"}})");
    const QList<Record> objects = record.records(QStringLiteral("objects"));
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects.at(1).id(), QStringLiteral("b"));
    // One null among the elements empties the whole list, rather than leaving a shorter one that
    // looks complete.
    EXPECT_TRUE(record.records(QStringLiteral("mixed")).isEmpty());
    EXPECT_TRUE(record.records(QStringLiteral("notArray")).isEmpty());
    // An empty string inside a list is kept, unlike in text, where it gives way to the default.
    EXPECT_EQ(record.strings(QStringLiteral("texts")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")}));
    EXPECT_TRUE(record.strings(QStringLiteral("textsAndNumber")).isEmpty());
}

struct DerivedCase
{
    const char* json;
    const char* title;
    bool archived;
    bool isVoda;
    bool managed;
};

void PrintTo(const DerivedCase& row, std::ostream* out)
{
    *out << row.json;
}

class RecordDerived : public testing::TestWithParam<DerivedCase>
{};

TEST_P(RecordDerived, FollowTheirRules)
{
    const DerivedCase& row = GetParam();
    const Record record = parse(row.json);
    EXPECT_EQ(record.title(), QString::fromUtf8(row.title)) << row.json;
    EXPECT_EQ(record.archived(), row.archived) << row.json;
    EXPECT_EQ(record.isVoda(), row.isVoda) << row.json;
    EXPECT_EQ(record.managed(), row.managed) << row.json;
}

// title falls back to lastMessage and then to New chat, with an empty string counting as missing.
// archived and isVoda look inside execution, whose kind must be exactly device; an execution that
// is a string has no members to read. managed holds for a non-empty workItemId or researchRunId,
// even beside an empty agentTaskId, but not for an agentTaskId that is a number.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordDerived,
    testing::Values(
        DerivedCase{"{}", "New chat", false, false, false},
        DerivedCase{R"({"title":"Plan","lastMessage":"hi"})", "Plan", false, false, false},
        DerivedCase{R"({"title":"","lastMessage":"hi"})", "hi", false, false, false},
        DerivedCase{R"({"title":"","lastMessage":""})", "New chat", false, false, false},
        DerivedCase{R"({"execution":{"kind":"device","archivedAt":"2026-01-01"}})", "New chat",
                    true, true, false},
        DerivedCase{R"({"execution":{"kind":"Device","archivedAt":""}})", "New chat", false, false,
                    false},
        DerivedCase{R"({"execution":"device"})", "New chat", false, false, false},
        DerivedCase{R"({"agentTaskId":"","workItemId":"w1"})", "New chat", false, false, true},
        DerivedCase{R"({"agentTaskId":5})", "New chat", false, false, false},
        DerivedCase{R"({"researchRunId":"r"})", "New chat", false, false, true}));

TEST(Record, MergingReplacesAndKeepsTheOriginal)
{
    const Record original = parse(R"({"title":"Old","id":"c1"})");
    // Returns a new record in which title is replaced, pinned is added and id is carried over;
    // original must stay as it was.
    const Record merged = original.merging(
        {{QStringLiteral("title"), QStringLiteral("New")}, {QStringLiteral("pinned"), true}});
    EXPECT_EQ(merged.title(), QStringLiteral("New"));
    EXPECT_EQ(merged.id(), QStringLiteral("c1"));
    EXPECT_TRUE(merged.flag(QStringLiteral("pinned")));
    EXPECT_EQ(original.title(), QStringLiteral("Old"));
    EXPECT_FALSE(original.flag(QStringLiteral("pinned")));
}

TEST(Record, FromDataAcceptsObjectsOnly)
{
    EXPECT_TRUE(Record::fromData("{}").isEmpty());
    EXPECT_EQ(Record::fromData(R"({"id":"x"})").id(), QStringLiteral("x"));
    try {
        // An array is valid JSON of the wrong shape and gets a VudiError, whose status 0 shows
        // that it does not stem from an HTTP failure.
        Record::fromData("[]");
        FAIL() << "an array was accepted";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Expected an object from the server."));
        EXPECT_EQ(error.status(), 0);
        EXPECT_TRUE(error.code().isEmpty());
    }
    // Scalars at the top level are treated like broken or empty text: they raise JsonParseError,
    // not the error an array gets.
    for (const char* bad : {"", "not json", "\"text\"", "3", "null", "{\"a\":"})
        EXPECT_THROW(Record::fromData(QByteArray(bad)), JsonParseError) << bad;
}

struct AnswerCase
{
    int status;
    const char* body;
    const char* message;
    const char* code;
};

TEST(VudiError, IsBuiltFromAFailedAnswer)
{
    // A non-empty message in the body wins; otherwise the text is made from the status, as in
    // Request failed (HTTP 500). The code is read independently, so the 409 row keeps stale
    // although its message is empty. HTML or an array as the body leaves the code empty.
    const AnswerCase cases[] = {
        {401, R"({"message":"Sign in again.","error":"unauthorized"})", "Sign in again.",
         "unauthorized"},
        {500, "", "Request failed (HTTP 500).", ""},
        {502, "<html>Bad gateway</html>", "Request failed (HTTP 502).", ""},
        {409, R"({"message":"","error":"stale"})", "Request failed (HTTP 409).", "stale"},
        {404, R"(["message"])", "Request failed (HTTP 404).", ""},
    };
    for (const AnswerCase& row : cases) {
        const VudiError error = VudiError::fromAnswer(row.status, QByteArray(row.body));
        EXPECT_EQ(error.message(), QString::fromUtf8(row.message)) << row.body;
        EXPECT_EQ(error.status(), row.status);
        EXPECT_EQ(error.code(), QString::fromUtf8(row.code)) << row.body;
        EXPECT_STREQ(error.what(), row.message);
    }
}

} // namespace
