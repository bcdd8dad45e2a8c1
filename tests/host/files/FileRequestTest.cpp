/*
 * Runs FileRequest::run against a scripted host and checks what is sent, how often the host is
 * consulted and which error comes out when things change midway. A request syncs, checks the
 * grant, does the file work, then checks grant, session and folder again before it sends.
 * ScriptedHost lets a test alter the answer at one of these points, and the two clocks set how
 * long the work seems to take. In every refused case nothing may have been sent.
 */
#include "host/files/FileRequest.h"
#include "client/async/Clock.h"
#include "host/HostError.h"
#include "tests/host/files/FileSandbox.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/ManualClock.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A clock that moves on by `step` every time it is read, as if each piece of work were slow.
class SteppingClock final : public Clock
{
public:
    explicit SteppingClock(std::chrono::milliseconds step) : m_step(step) {}

    // Adds the step before returning, so two successive reads lie exactly one step apart. The base
    // class makes now() const, hence the mutable counter.
    std::chrono::milliseconds now() const override { return m_now += m_step; }
    QDateTime wallTime() const override { return {}; }
    QCoro::Task<void> sleep(std::chrono::milliseconds, Cancellation) override { co_return; }

private:
    std::chrono::milliseconds m_step;
    mutable std::chrono::milliseconds m_now{0};
};

// The co_return makes this a coroutine, which gives the sync hook a task that completes without
// waiting.
QCoro::Task<void> finished()
{
    co_return;
}

// The host's side of a request, scripted: each check answers from a list, one entry per call.
struct ScriptedHost
{
    // Used up by index, one entry per grant check; nullopt means allowed, and so does any check
    // beyond the end of the list.
    QList<std::optional<HostError>> grants{std::nullopt, std::nullopt};
    bool sameSession = true;
    // Runs inside the session check, which lets a test change the disk after the file work but
    // before the request delivers.
    std::function<void()> beforeSessionCheck;
    int syncs = 0;
    int grantChecks = 0;
    QList<std::pair<QString, QByteArray>> sent;

    // The hooks capture `this`, so the ScriptedHost must outlive the request and stay where it is.
    // Its counters carry on if it serves a second request.
    FileRequestHost hooks()
    {
        FileRequestHost host;
        host.sync = [this] {
            ++syncs;
            return finished();
        };
        host.allowed = [this] {
            return grants.value(grantChecks++, std::nullopt);
        };
        host.sameSession = [this] {
            // Calling an empty std::function throws, and most rows leave it unset.
            if (beforeSessionCheck)
                beforeSessionCheck();
            return sameSession;
        };
        host.send = [this](const QString& type, const QByteArray& payload) {
            sent.append({type, payload});
        };
        return host;
    }
};

QJsonObject getParams(const char* path)
{
    return {{QStringLiteral("path"), QLatin1String(path)}};
}

// Gives back the error "none" if the task succeeds, so the caller's comparison fails with a
// readable value. Exceptions of other types pass through.
HostError failureOf(QCoro::Task<QJsonObject> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const HostError& error) {
        return error;
    }
    return HostError(QStringLiteral("none"), QStringLiteral("nothing was thrown"));
}

const HostError withdrawn(QStringLiteral("forbidden"), QStringLiteral("App control is off."));

} // namespace

TEST(FileRequest, SendsThePayloadThenGivesTheResult)
{
    const FileSandbox sandbox;
    sandbox.write(QStringLiteral("work/note.txt"), "hello");
    ScriptedHost host;
    ManualClock clock;
    const QJsonObject result =
        awaitTask(FileRequest::run(QStringLiteral("files/get"), getParams("note.txt"),
                                   sandbox.session(), host.hooks(), clock));
    EXPECT_EQ(result[QStringLiteral("kind")].toString(), QStringLiteral("file"));
    EXPECT_EQ(result[QStringLiteral("size")].toInteger(), 5);
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(host.sent[0].first, QStringLiteral("file"));
    EXPECT_EQ(host.sent[0].second, QByteArray("hello"));
    // The test never advances the manual clock, so the work takes no time and one sync is enough.
    // The two grant checks lie on either side of the work.
    EXPECT_EQ(host.syncs, 1);
    EXPECT_EQ(host.grantChecks, 2);
}

struct LateRow
{
    const char* name;
    QList<std::optional<HostError>> grants;
    bool sameSession;
    bool replaceFolder;
    // For a replaced folder this holds just the end of the message; the test puts the folder's
    // path in front, as it isn't known until the sandbox exists.
    HostError expected;
};

// Lets GoogleTest show a row by its name instead of its raw bytes.
void PrintTo(const LateRow& row, std::ostream* out)
{
    *out << row.name;
}

class FileRequestRefused : public testing::TestWithParam<LateRow>
{};

TEST_P(FileRequestRefused, FailsAndSendsNoChunk)
{
    const FileSandbox sandbox;
    sandbox.write(QStringLiteral("work/note.txt"), "hello");
    const LateRow& row = GetParam();
    ScriptedHost host;
    host.grants = row.grants;
    host.sameSession = row.sameSession;
    if (row.replaceFolder) {
        // Afterwards the path exists again but names a different directory, so only a check of the
        // folder's identity can notice. It also shows that this check follows the session check.
        host.beforeSessionCheck = [&] {
            QDir().rename(sandbox.cwd(), sandbox.path(QStringLiteral("moved")));
            QDir().mkdir(sandbox.cwd());
        };
    }
    ManualClock clock;
    HostError expected = row.expected;
    if (row.replaceFolder)
        expected = HostError(expected.code(), sandbox.cwd() + expected.message());
    EXPECT_EQ(failureOf(FileRequest::run(QStringLiteral("files/get"), getParams("note.txt"),
                                         sandbox.session(), host.hooks(), clock)),
              expected);
    EXPECT_TRUE(host.sent.isEmpty());
}

// The two flags are sameSession, then replaceFolder. The position of `withdrawn` picks the check
// that refuses: first entry before the work, second after it.
INSTANTIATE_TEST_SUITE_P(
    Checks, FileRequestRefused,
    testing::Values(
        LateRow{"GrantOffBeforeTheWork", {withdrawn}, true, false, withdrawn},
        LateRow{"GrantWithdrawnMidWork", {std::nullopt, withdrawn}, true, false, withdrawn},
        LateRow{"SessionReplacedMidWork",
                {std::nullopt, std::nullopt},
                false,
                false,
                HostError(QStringLiteral("not_found"),
                          QStringLiteral("This computer has no such session."))},
        LateRow{"FolderReplacedMidWork",
                {std::nullopt, std::nullopt},
                true,
                true,
                HostError(QStringLiteral("workspace_unavailable"),
                          QStringLiteral(" is another folder now: it was moved, replaced or "
                                         "recreated. Forget it and add it again."))}),
    [](const testing::TestParamInfo<LateRow>& info) { return std::string(info.param.name); });

TEST(FileRequest, AnErrorOfTheWorkIsPassedOnAndNothingIsSent)
{
    const FileSandbox sandbox;
    ScriptedHost host;
    ManualClock clock;
    EXPECT_EQ(failureOf(FileRequest::run(QStringLiteral("files/get"), getParams("none"),
                                         sandbox.session(), host.hooks(), clock)),
              HostError(QStringLiteral("not_found"), QStringLiteral("No such file or folder.")));
    EXPECT_TRUE(host.sent.isEmpty());
    // The missing file ends the request during the work, so the second grant check is never
    // reached.
    EXPECT_EQ(host.grantChecks, 1);

    // Without a recorded folder identity there is nothing to compare the folder with, and the
    // request is refused.
    FileSession unverified = sandbox.session();
    unverified.cwdId.reset();
    EXPECT_EQ(failureOf(FileRequest::run(QStringLiteral("files/get"), {}, unverified, host.hooks(),
                                         clock))
                  .code(),
              QStringLiteral("workspace_unavailable"));
    EXPECT_TRUE(host.sent.isEmpty());
}

TEST(FileRequest, SlowWorkSyncsTheFoldersAgainBeforeDelivering)
{
    const FileSandbox sandbox;
    // Pins the threshold: work of exactly 1000 ms needs no second sync, 1001 ms does. Each round
    // has a fresh host, so counts don't add up.
    for (const auto& [step, syncs] : {std::pair{std::chrono::milliseconds(1000), 1},
                                      std::pair{std::chrono::milliseconds(1001), 2}}) {
        ScriptedHost host;
        SteppingClock clock(step);
        awaitTask(FileRequest::run(QStringLiteral("files/get"), {}, sandbox.session(), host.hooks(),
                                   clock));
        EXPECT_EQ(host.syncs, syncs) << step.count();
        // The extra sync must not lead to a second delivery.
        EXPECT_EQ(host.sent.size(), 1);
    }
}
