/*
 * Checks how a start request, given as a chat id and a JSON parameter object, becomes a
 * SessionStart, then a stored record, then the reply to the request. One parameterized test covers
 * both ways SessionStart::read can end, a thrown HostError or a target string, with its cases in a
 * table. The plain tests after it use the same entry point and go on to the config bytes and,
 * through meta() and result(), to the finished record and reply. The folder data for that last
 * path is made up by hand, so no folder has to exist.
 */
#include "host/voda/SessionStart.h"
#include "host/HostError.h"
#include "host/session/SessionMeta.h"

#include <QJsonDocument>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// A literal that does not parse gives an empty object, not an error, so a typo in a row shows up
// as missing fields.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

struct ReadRow
{
    const char* name;
    const char* chatId;
    const char* params;
    // Refused with this message, or read with this target.
    std::optional<QString> refusal;
    // Holds folder, mode, base and flag joined by slashes. An absent base leaves its place empty,
    // as in "w1/direct//false". Refused rows leave this empty.
    QString target;
};

// Must stay in the namespace of ReadRow, where GoogleTest finds it through the argument's type.
// Without it a failing row is printed as raw bytes.
void PrintTo(const ReadRow& row, std::ostream* out)
{
    *out << row.name;
}

class SessionStartRead : public testing::TestWithParam<ReadRow>
{};

TEST_P(SessionStartRead, RefusesOrBuildsTheTarget)
{
    const ReadRow& row = GetParam();
    try {
        // read() reports a refusal by throwing, so one body serves both kinds of row: a return
        // goes on to the next checks, a HostError jumps to the handler. Any other exception fails
        // the test.
        const SessionStart start =
            SessionStart::read(QString::fromUtf8(row.chatId), object(row.params));
        EXPECT_FALSE(row.refusal) << "read although it should be refused";
        EXPECT_EQ(start.target(), row.target);
        EXPECT_EQ(start.chatId, QString::fromUtf8(row.chatId));
    } catch (const HostError& error) {
        // An assertion that ends the test, because the refusal is dereferenced below. The streamed
        // message shows why a row that should be read was refused.
        ASSERT_TRUE(row.refusal) << qPrintable(error.message());
        EXPECT_EQ(error.code(), QStringLiteral("bad_request"));
        EXPECT_EQ(error.message(), *row.refusal);
        EXPECT_EQ(error.status(), 0);
    }
}

// Covers a bad chat id as well as a bad folder id, so a row with this message must keep the other
// of the two valid to test what its name says.
const QString unnamed = QStringLiteral("Name the session and its folder.");
const QString badMode = QStringLiteral("mode is direct or worktree; a base is for worktrees.");
const QString helpers = QStringLiteral("This host does not run Rurur helpers yet.");

// Where a row breaks two rules, it pins their order: mode "copy" together with a helper gives the
// mode message. A helper is refused by its mere presence, even as null. Wrong types are treated by
// field: workspaceId 7 is refused, while mode 3 and base false count as absent and end as
// "w1/direct//false". Since a missing mode means direct, a base without a mode is refused too.
INSTANTIATE_TEST_SUITE_P(
    Admission, SessionStartRead,
    testing::Values(
        ReadRow{"no chat id", "", R"({"workspaceId":"w1"})", unnamed, {}},
        ReadRow{"chat id with a slash", "chat/../x", R"({"workspaceId":"w1"})", unnamed, {}},
        ReadRow{"chat id starting with a dot", ".chat", R"({"workspaceId":"w1"})", unnamed, {}},
        ReadRow{"no folder", "chat-1", R"({})", unnamed, {}},
        ReadRow{"folder as a number", "chat-1", R"({"workspaceId":7})", unnamed, {}},
        ReadRow{"unknown mode", "chat-1", R"({"workspaceId":"w1","mode":"copy"})", badMode, {}},
        ReadRow{"direct with a base",
                "chat-1",
                R"({"workspaceId":"w1","mode":"direct","base":"HEAD"})",
                badMode,
                {}},
        ReadRow{"a base without a mode",
                "chat-1",
                R"({"workspaceId":"w1","base":"HEAD"})",
                badMode,
                {}},
        ReadRow{"mode checked before helper",
                "chat-1",
                R"({"workspaceId":"w1","mode":"copy","helper":{}})",
                badMode,
                {}},
        ReadRow{"helper null", "chat-1", R"({"workspaceId":"w1","helper":null})", helpers, {}},
        ReadRow{"helper object",
                "chat-1",
                R"({"workspaceId":"w1","mode":"worktree","helper":{"name":"x"}})",
                helpers,
                {}},
        ReadRow{"defaults", "chat-1", R"({"workspaceId":"w1"})", std::nullopt,
                QStringLiteral("w1/direct//false")},
        ReadRow{"mode of another type counts as absent", "chat-1",
                R"({"workspaceId":"w1","mode":3,"base":false})", std::nullopt,
                QStringLiteral("w1/direct//false")},
        ReadRow{"worktree without a base", "chat-1", R"({"workspaceId":"w1","mode":"worktree"})",
                std::nullopt, QStringLiteral("w1/worktree//false")},
        ReadRow{"worktree at a base for Tavro", "chat-1",
                R"({"workspaceId":"w1","mode":"worktree","base":"abc","tavro":true})", std::nullopt,
                QStringLiteral("w1/worktree/abc/true")},
        ReadRow{"tavro that is not a flag", "chat-1", R"({"workspaceId":"w1","tavro":"yes"})",
                std::nullopt, QStringLiteral("w1/direct//false")}));

// A config that is not an object is dropped without refusing the request, so an array ends like an
// absent config. An empty object is still kept, as "{}".
TEST(SessionStart, KeepsTheConfigObjectOnly)
{
    const struct
    {
        const char* name;
        const char* params;
        // Compared byte for byte, so a literal needs the compact form without spaces and its keys
        // in the sorted order in which QJsonObject writes them.
        std::optional<QByteArray> config;
    } rows[] = {
        {"object", R"({"workspaceId":"w1","config":{"model":"m1","n":[1,2]}})",
         QByteArray(R"({"model":"m1","n":[1,2]})")},
        {"empty object", R"({"workspaceId":"w1","config":{}})", QByteArray("{}")},
        {"array", R"({"workspaceId":"w1","config":[1]})", std::nullopt},
        {"absent", R"({"workspaceId":"w1"})", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SessionStart::read(QStringLiteral("chat-1"), object(row.params)).config,
                  row.config);
    }
}

TEST(SessionStart, FillsTheNewRecord)
{
    const SessionStart start = SessionStart::read(
        QStringLiteral("chat-1"),
        object(R"({"workspaceId":"w1","mode":"worktree","tavro":true,"config":{"a":1}})"));
    PreparedFolder folder;
    // Lies below the worktree's own path, so a record that mixed up the two would fail.
    folder.cwd = QStringLiteral("/h/worktrees/chat-1/sub");
    folder.cwdId = QStringLiteral("801:1f");
    folder.worktree =
        Worktree{QStringLiteral("/h/worktrees/chat-1"), QStringLiteral("velquarin/chat-1"),
                 QString(40, QLatin1Char('a')), folder.cwd};
    // Differs from the worktree's base, 40 times "b" against 40 times "a", so that swapped values
    // are noticed.
    folder.startTree = QString(40, QLatin1Char('b'));

    const SessionMeta meta =
        start.meta(folder, QStringLiteral("https://vudi"), QStringLiteral("device-1"), 12.5);
    EXPECT_EQ(meta.format, 1);
    EXPECT_EQ(meta.chatId, QStringLiteral("chat-1"));
    EXPECT_EQ(meta.workspaceId, QStringLiteral("w1"));
    EXPECT_EQ(meta.cwd, folder.cwd);
    EXPECT_EQ(meta.cwdId, folder.cwdId);
    EXPECT_EQ(meta.mode, QStringLiteral("worktree"));
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(meta.worktree, (SessionMeta::Worktree{folder.worktree->path, folder.worktree->branch,
                                                    folder.worktree->base}));
    EXPECT_TRUE(meta.tavro);
    EXPECT_EQ(meta.server, QStringLiteral("https://vudi"));
    EXPECT_EQ(meta.deviceId, QStringLiteral("device-1"));
    EXPECT_EQ(meta.generation, 0);
    EXPECT_EQ(meta.startTree, folder.startTree);
    // 12.5 has an exact binary form, so comparing the doubles for equality holds.
    EXPECT_EQ(meta.startedAt, 12.5);
    // A new record starts its replica at zero, but with a digest already filled in, not an empty
    // string.
    EXPECT_EQ(meta.replica.generation, 0);
    EXPECT_EQ(meta.replica.offset, 0);
    EXPECT_EQ(meta.replica.sha256,
              QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(meta.config, QByteArray(R"({"a":1})"));
    EXPECT_TRUE(meta.commands.isEmpty());

    // Both sides are parsed objects, so key order and spacing do not matter, but an extra key
    // would fail. The reply therefore leaves out record fields such as the server, the device and
    // the config.
    EXPECT_EQ(SessionStart::result(meta),
              object(R"({"session":{"chatId":"chat-1","generation":0,"workspaceId":"w1",)"
                     R"("mode":"worktree","cwd":"/h/worktrees/chat-1/sub"},)"
                     R"("worktree":{"path":"/h/worktrees/chat-1","branch":"velquarin/chat-1",)"
                     R"("base":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})"));
}

} // namespace
