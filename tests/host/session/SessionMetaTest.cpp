/*
 * Checks how a session record is read from JSON, written back and refused when damaged. Most tests
 * take the complete sample from full(), change a key or two, turn it into text with bytes() and
 * hand that to SessionMeta::decode, whose result is empty for a record it cannot accept. Damaged
 * records run through one parameterised test fed by a table of single changes. The conversions of
 * the start time and the empty replica are tested directly, without JSON. The tests share no
 * state, since full() builds a new object on each call.
 */
#include "host/session/SessionMeta.h"
#include "host/signing/Sha256Hex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The three commands differ on purpose: c1 carries an outcome and a generation, c2 an outcome and
// a "voda" code, and c3 none of the optional keys. Other tests rely on every top-level key being
// present here, because they remove or replace keys one at a time.
QJsonObject full()
{
    return QJsonDocument::fromJson(R"({
        "format": 1, "chatId": "chat-1", "workspaceId": "ws-1", "cwd": "/work/project",
        "cwdId": "fd01:2a", "mode": "worktree",
        "worktree": {"path": "/home/h/worktrees/chat-1", "branch": "voda/chat-1", "base": "main"},
        "tavro": true, "server": "https://vudi.test", "deviceId": "device-1", "generation": 3,
        "startTree": "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "startedAt": 787000000.125,
        "replica": {"generation": 2, "offset": 120, "sha256": "abc"},
        "config": "eyJtb2RlbCI6ImEifQ==",
        "commands": [
            {"id": "c1", "givenToPi": true, "marker": true, "outcome": "delivered", "generation": 2},
            {"id": "c2", "givenToPi": false, "marker": false, "outcome": "failed",
             "voda": "device_offline"},
            {"id": "c3", "givenToPi": false, "marker": false}
        ]
    })")
        .object();
}

QByteArray bytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(SessionMetaTest, ReadsEveryField)
{
    const auto meta = SessionMeta::decode(bytes(full()));
    // Must be an ASSERT: the lines below dereference the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->format, 1);
    EXPECT_EQ(meta->chatId, QStringLiteral("chat-1"));
    EXPECT_EQ(meta->cwdId, QStringLiteral("fd01:2a"));
    EXPECT_EQ(meta->worktree,
              (SessionMeta::Worktree{QStringLiteral("/home/h/worktrees/chat-1"),
                                     QStringLiteral("voda/chat-1"), QStringLiteral("main")}));
    EXPECT_TRUE(meta->tavro);
    EXPECT_EQ(meta->generation, 3);
    // Exact comparison of doubles works here because .125 is 1/8, which binary floating point
    // holds without rounding.
    EXPECT_EQ(meta->startedAt, 787000000.125);
    EXPECT_EQ(meta->replica, (SessionMeta::Replica{2, 120, QStringLiteral("abc")}));
    // The JSON carries the config in Base64, while the struct holds the decoded bytes.
    EXPECT_EQ(meta->config, QByteArray(R"({"model":"a"})"));
    ASSERT_EQ(meta->commands.size(), 3);
    EXPECT_EQ(meta->commands.at(0),
              (SessionMeta::Command{QStringLiteral("c1"), true, true, QStringLiteral("delivered"),
                                    2, std::nullopt}));
    EXPECT_EQ(meta->commands.at(1).voda, QStringLiteral("device_offline"));
    EXPECT_EQ(meta->commands.at(2).outcome, std::nullopt);
}

TEST(SessionMetaTest, WritesWhatItReads)
{
    const auto meta = SessionMeta::decode(bytes(full()));
    ASSERT_TRUE(meta);
    // Compares parsed objects instead of bytes, so key order and spacing in the written text do
    // not matter. The next check compares the structs and so also covers the way back.
    EXPECT_EQ(QJsonDocument::fromJson(meta->encode()).object(), full());
    EXPECT_EQ(SessionMeta::decode(meta->encode()), meta);
}

TEST(SessionMetaTest, AbsentOptionalKeysAreLeftOutNotNull)
{
    QJsonObject json = full();
    for (const char* key : {"format", "cwdId", "worktree", "startTree", "config"})
        json.remove(QLatin1String(key));
    // The commands are replaced too, since c1 and c2 of the sample carry optional keys of their
    // own. Only a command with just its required keys shows that the rest stay out when written.
    json.insert(
        QStringLiteral("commands"),
        QJsonDocument::fromJson(R"([{"id": "c3", "givenToPi": false, "marker": false}])").array());
    const auto meta = SessionMeta::decode(bytes(json));
    ASSERT_TRUE(meta);
    // Tests presence, not value: an optional that holds 0 or an empty string would still count as
    // set.
    EXPECT_FALSE(meta->format || meta->cwdId || meta->worktree || meta->startTree || meta->config);
    const QByteArray written = meta->encode();
    // A plain text search is enough because no key or value left in this sample contains "null".
    EXPECT_FALSE(written.contains("null")) << written.constData();
    EXPECT_EQ(QJsonDocument::fromJson(written).object(), json);
}

TEST(SessionMetaTest, NullOptionalKeyCountsAsAbsent)
{
    QJsonObject json = full();
    // Stores an explicit JSON null, which is not the same as removing the key. For a required key
    // such as chatId, the table below expects the same null to be refused.
    json.insert(QStringLiteral("cwdId"), QJsonValue::Null);
    const auto meta = SessionMeta::decode(bytes(json));
    ASSERT_TRUE(meta);
    EXPECT_FALSE(meta->cwdId);
}

// One change that turns the good sample into a record that must be refused.
struct Damage
{
    const char* name;
    // Replaces the value of `key` (a path of object keys separated by "/"); absent removes it.
    const char* key;
    // An empty optional and one holding QJsonValue::Null differ: the first deletes the key, the
    // second writes null. The rows "no chat id" and "null chat id" depend on that.
    std::optional<QJsonValue> value;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name for a failing
// parameter instead of its raw bytes.
void PrintTo(const Damage& damage, std::ostream* out)
{
    *out << damage.name;
}

// Works on its own copy and returns it, calling itself once per path step. For "worktree/branch"
// it takes out the worktree object, removes "branch" from that in the inner call and puts the
// result back. The path needs at least one part.
QJsonObject damaged(QJsonObject json, const QStringList& path,
                    const std::optional<QJsonValue>& value)
{
    if (path.size() == 1) {
        if (value)
            json.insert(path.first(), *value);
        else
            json.remove(path.first());
        return json;
    }
    // Commands are an array but paths carry no index, so the change goes to the first element:
    // "commands/id" strips the id of c1. A path of just "commands" was handled above and replaces
    // the whole array.
    if (path.first() == QStringLiteral("commands")) {
        QJsonArray commands = json.value(path.first()).toArray();
        commands.replace(0, damaged(commands.at(0).toObject(), path.mid(1), value));
        json.insert(path.first(), commands);
        return json;
    }
    // value() returns a copy, so the changed child has to be inserted again or the damage would be
    // lost.
    json.insert(path.first(), damaged(json.value(path.first()).toObject(), path.mid(1), value));
    return json;
}

class UnreadableRecord : public ::testing::TestWithParam<Damage>
{};

TEST_P(UnreadableRecord, IsRejectedWhole)
{
    const Damage& damage = GetParam();
    const QJsonObject json =
        damaged(full(), QString::fromLatin1(damage.key).split(QLatin1Char('/')), damage.value);
    // One bad field, even deep in a single command, must empty the whole result; dropping only
    // that command would fail here.
    EXPECT_FALSE(SessionMeta::decode(bytes(json)));
}

// Each row changes a single key of a record that otherwise decodes, so a refusal can be put down
// to that key. The start time 9.3e15 sits just past the limit: in milliseconds it is 9.3e18, while
// a signed 64-bit integer ends near 9.22e18. The unpadded config has six characters, which is not
// a multiple of four.
INSTANTIATE_TEST_SUITE_P(
    SessionMetaTest, UnreadableRecord,
    ::testing::Values(
        Damage{"no chat id", "chatId", std::nullopt},
        Damage{"null chat id", "chatId", QJsonValue::Null},
        Damage{"no workspace", "workspaceId", std::nullopt}, Damage{"no cwd", "cwd", std::nullopt},
        Damage{"no mode", "mode", std::nullopt}, Damage{"no tavro", "tavro", std::nullopt},
        Damage{"no server", "server", std::nullopt}, Damage{"no device", "deviceId", std::nullopt},
        Damage{"no generation", "generation", std::nullopt},
        Damage{"no start time", "startedAt", std::nullopt},
        Damage{"no replica", "replica", std::nullopt},
        Damage{"no commands", "commands", std::nullopt},
        Damage{"chat id a number", "chatId", QJsonValue(7)},
        Damage{"tavro a string", "tavro", QJsonValue(QStringLiteral("true"))},
        Damage{"generation a fraction", "generation", QJsonValue(1.5)},
        Damage{"generation a string", "generation", QJsonValue(QStringLiteral("1"))},
        Damage{"format a string", "format", QJsonValue(QStringLiteral("1"))},
        Damage{"start time a string", "startedAt", QJsonValue(QStringLiteral("2026"))},
        // Past the milliseconds 64 bits hold, and past the years a date holds.
        Damage{"start time beyond any date", "startedAt", QJsonValue(1e300)},
        Damage{"start time before any date", "startedAt", QJsonValue(-1e300)},
        Damage{"start time past 64-bit milliseconds", "startedAt", QJsonValue(9.3e15)},
        Damage{"commands an object", "commands", QJsonValue(QJsonObject())},
        Damage{"worktree without branch", "worktree/branch", std::nullopt},
        Damage{"worktree a string", "worktree", QJsonValue(QStringLiteral("/w"))},
        Damage{"replica without digest", "replica/sha256", std::nullopt},
        Damage{"replica offset a string", "replica/offset", QJsonValue(QStringLiteral("0"))},
        Damage{"config not base64", "config", QJsonValue(QStringLiteral("not base64!"))},
        Damage{"config without padding", "config", QJsonValue(QStringLiteral("eyJ9YQ"))},
        Damage{"config a number", "config", QJsonValue(5)},
        Damage{"command without id", "commands/id", std::nullopt},
        Damage{"command without marker", "commands/marker", std::nullopt},
        Damage{"command given a string", "commands/givenToPi", QJsonValue(QStringLiteral("no"))},
        Damage{"command outcome a number", "commands/outcome", QJsonValue(1)},
        Damage{"command generation a fraction", "commands/generation", QJsonValue(0.5)}));

TEST(SessionMetaTest, NotAnObjectIsUnreadable)
{
    // Covers text that does not parse, such as "" and "{", as well as "[]", which is valid JSON
    // with the wrong top level.
    for (const char* text : {"", "[]", "{", "\"meta\"", "null"})
        EXPECT_FALSE(SessionMeta::decode(QByteArray(text))) << text;
}

TEST(SessionMetaTest, UnknownKeysAreIgnored)
{
    QJsonObject json = full();
    // The extra key holds an object, so nested unknown data is covered too. Only reading is
    // checked, not whether the key survives writing.
    json.insert(QStringLiteral("later"), QJsonObject{{QStringLiteral("x"), 1}});
    EXPECT_TRUE(SessionMeta::decode(bytes(json)));
}

TEST(SessionMetaTest, NewReplicaHoldsNothing)
{
    EXPECT_EQ(SessionMeta::Replica::empty(), (SessionMeta::Replica{0, 0, sha256Hex({})}));
    // The digest of an empty replica is the SHA-256 of zero bytes, not an empty string. The
    // literal pins it independently of sha256Hex, which the line above uses on both counts.
    EXPECT_EQ(SessionMeta::Replica::empty().sha256,
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(SessionMetaTest, StartTimeCountsFrom2001)
{
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_EQ(SessionMeta::secondsSince2001(reference), 0.0);
    EXPECT_EQ(SessionMeta::secondsSince2001(reference.addMSecs(1500)), 1.5);
    // The Unix epoch lies 11323 days before 2001, 31 years with 8 leap days, and 11323 * 86400 =
    // 978307200.
    EXPECT_EQ(SessionMeta::secondsSince2001(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)),
              -978307200.0);
    // 86400.25 seconds are one day and 250 ms, so fractions must survive the way back to a date.
    EXPECT_EQ(SessionMeta::dateSince2001(86400.25), reference.addDays(1).addMSecs(250));
}

TEST(SessionMetaTest, StartTimeBeyondAnyDateIsNoDate)
{
    // Casting a double outside the integer's range, a NaN or an infinity is undefined in C++, so
    // such values have to be turned away before any cast. HUGE_VAL is positive infinity here.
    for (const double seconds : {1e300, -1e300, 9.3e15, -9.3e15, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(SessionMeta::dateSince2001(seconds).isValid()) << seconds;
    // The counterpart: without it, a function that returned an invalid date for everything would
    // pass.
    EXPECT_TRUE(SessionMeta::dateSince2001(-978307200.0).isValid());
}

} // namespace
