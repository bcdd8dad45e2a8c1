/*
 * Checks what opening a session does to its folder and meta.json, and how noted events are
 * numbered and kept in memory. The tests build a record, open it through the fixture or the
 * factory, then compare the files or the session's answers. A fresh session writes its record,
 * while a restored one must leave the bytes it finds alone. Nothing here resumes a session, so no
 * cursor is set and noted events stay in the journal.
 */
#include "tests/host/session/SessionFixture.h"

#include <QFile>
#include <QJsonArray>
#include <system_error>

namespace {

using RecordTest = SessionFixture;

TEST_F(RecordTest, FreshSessionWritesItsRecordInAPrivateFolder)
{
    const auto session = open(record());
    EXPECT_EQ(session->dir(), sessionDir());
    const QFileDevice::Permissions owner =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // QFile::permissions also reports the current user's rights as separate bits, so the mask cuts
    // the result down to the owner, group and other bits before comparing.
    EXPECT_EQ(QFile::permissions(sessionDir()) & (owner | others), owner);
    EXPECT_EQ(stored(), record());
    EXPECT_TRUE(session->lost().isEmpty());
}

TEST_F(RecordTest, RestoredSessionLeavesItsFileByteForByte)
{
    QDir().mkpath(sessionDir());
    // Spacing and key order of another writer must survive a restore.
    const QByteArray original = R"({ "commands": [
        {"id": "a", "givenToPi": true, "marker": false, "outcome": "delivered"},
        {"id": "b", "givenToPi": true, "marker": true},
        {"id": "c", "givenToPi": false, "marker": false, "outcome": "stopped", "voda": "stopped"}
      ],
      "chatId": "chat-1", "workspaceId": "ws-1", "cwd": "/nowhere", "mode": "direct",
      "tavro": false, "server": "s", "deviceId": "d", "generation": 4, "startedAt": 1.5,
      "replica": {"generation": 0, "offset": 0, "sha256": ""} })";
    QFile file(sessionDir() + QStringLiteral("/meta.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(original);
    // Closing flushes the bytes, so open() below meets the complete file; the same QFile is
    // reopened for reading afterwards.
    file.close();
    const auto meta = SessionMeta::decode(original);
    ASSERT_TRUE(meta);

    const auto session = open(*meta, false);

    // Command b was given but has no outcome, so it counts as lost. Command a has an outcome, and
    // c was not given and is stopped.
    EXPECT_EQ(session->lost(), QSet<QString>{QStringLiteral("b")});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
}

TEST_F(RecordTest, FolderThatCannotBeMadeFailsTheSession)
{
    // The home is a file, so no folder can be made under it.
    QFile blocker(host.homePath);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that cannot be made surfaces as std::system_error, a record that cannot be written
    // as HostError in the next test.
    EXPECT_THROW(open(record()), std::system_error);
}

TEST_F(RecordTest, FreshRecordThatCannotBeWrittenFailsTheSession)
{
    blockRecord();
    EXPECT_THROW(open(record()), HostError);
}

TEST_F(RecordTest, ConfigIsAnObjectOrEmpty)
{
    struct Case
    {
        const char* name;
        std::optional<QByteArray> config;
        QJsonObject expected;
    };
    // An array is valid JSON but no object, so it gives the same empty config as absent or
    // unparsable text; none of them makes open() fail.
    const Case cases[] = {
        {"absent", std::nullopt, {}},
        {"an array", QByteArray("[1,2]"), {}},
        {"not JSON", QByteArray("{model"), {}},
        {"an object",
         QByteArray(R"({"model":"m1"})"),
         {{QStringLiteral("model"), QStringLiteral("m1")}}},
    };
    for (const Case& c : cases) {
        SessionMeta meta = record();
        meta.config = c.config;
        EXPECT_EQ(open(meta)->config(), c.expected) << c.name;
    }
}

QJsonObject typed(const char* type)
{
    return {{QStringLiteral("type"), QLatin1String(type)}};
}

TEST_F(RecordTest, EventsAreNumberedPerGenerationAndKeptWithoutACursor)
{
    SessionMeta meta = record();
    meta.generation = 2;
    const auto session = open(meta);
    session->note(typed("a"));
    session->note(typed("b"));
    session->note(typed("old"), 1);
    session->note(typed("c"));
    session->note(typed("older"), 1);

    // Each generation counts from 1 on its own, while the journal keeps the order of arrival:
    // "old" is (1, 1) between (2, 2) and (2, 3). A note without a generation takes the session's
    // own, here 2.
    QList<std::tuple<qint64, qint64, QString>> numbered;
    for (const AgentSession::Entry& entry : session->journal())
        numbered.append(
            {entry.generation, entry.seq, entry.event.value(QStringLiteral("type")).toString()});
    const QList<std::tuple<qint64, qint64, QString>> expected{
        {2, 1, QStringLiteral("a")}, {2, 2, QStringLiteral("b")},     {1, 1, QStringLiteral("old")},
        {2, 3, QStringLiteral("c")}, {1, 2, QStringLiteral("older")},
    };
    EXPECT_EQ(numbered, expected);
    EXPECT_TRUE(host.frames.isEmpty());
    // lastSeq follows the session's own generation: 3, not the five entries of the journal.
    EXPECT_EQ(session->hello().value(QStringLiteral("lastSeq")).toInteger(), 3);
}

TEST_F(RecordTest, JournalKeepsTheLatestEvents)
{
    const auto session = open(record());
    for (int i = 0; i < AgentSession::journalLimit + 1; ++i)
        session->note(typed("tick"));
    // One event too many drops the oldest, number 1. The others keep their numbers, so the front
    // is 2 and the back journalLimit + 1.
    ASSERT_EQ(qsizetype(session->journal().size()), AgentSession::journalLimit);
    EXPECT_EQ(session->journal().front().seq, 2);
    EXPECT_EQ(session->journal().back().seq, AgentSession::journalLimit + 1);
}

TEST_F(RecordTest, RetryableCodes)
{
    const QSet<QString> expected{
        QStringLiteral("device_offline"),          QStringLiteral("device_updating"),
        QStringLiteral("update_pending"),          QStringLiteral("workspace_unavailable"),
        QStringLiteral("workspace_busy"),          QStringLiteral("computer_busy"),
        QStringLiteral("stale_generation"),        QStringLiteral("controller_held"),
        QStringLiteral("credentials_unavailable"),
    };
    // The sets must be equal, so a code added to or taken from retryable() has to change here too.
    EXPECT_EQ(AgentSession::retryable(), expected);
}

TEST_F(RecordTest, FactoryMakesARealSessionForTheHost)
{
    // The last argument marks the session as fresh, which is why the record is on disk afterwards.
    const std::shared_ptr<Session> session = AgentSession::factory()(host, record(), true);
    EXPECT_EQ(session->chatId(), QStringLiteral("chat-1"));
    EXPECT_EQ(session->dir(), sessionDir());
    EXPECT_EQ(stored(), record());
}

} // namespace
