#include "tests/app/thismac/ThisMacFixture.h"
#include "tests/support/BuildPaths.h"

#include <QProcess>

namespace ThisMacLaunchTestLocal {

using ThisMacLaunchTest = ThisMacFixture;

// Takes the host home's lock in another process and holds it until dropped.
class LockHolder
{
public:
    explicit LockHolder(const QString& home)
    {
        m_process.start(BuildPaths::lockHolder(), {QStringLiteral("hold"), home});
        while (!m_process.canReadLine() && m_process.waitForReadyRead()) {
        }
        m_line = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    ~LockHolder()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    const QString& line() const { return m_line; }

private:
    QProcess m_process;
    QString m_line;
};

TEST_F(ThisMacLaunchTest, AnAcceptedSignInIsHostedAndItsStatusShown)
{
    storeSession(QStringLiteral("chat-1"));
    const HostState accepted = signedIn();
    save(accepted);
    launch();

    ASSERT_NE(mac->host(), nullptr);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_TRUE(mac->accepted());
    EXPECT_EQ(mac->state(), saved());
    EXPECT_EQ(mac->state()->deviceId, accepted.deviceId);
    // The restored session shows at once; the channel's progress follows.
    ASSERT_EQ(mac->status().sessions.size(), 1);
    EXPECT_EQ(mac->status().sessions.first().id, QStringLiteral("chat-1"));
    ASSERT_TRUE(waitUntil([&] { return mac->status().connection == QStringLiteral("Online"); }));
    EXPECT_TRUE(mac->status().online);
    ASSERT_EQ(device.hellos().size(), 1);
    EXPECT_EQ(device.channel()->lastClient()->request().header("authorization"),
              QByteArray("Bearer access-0"));
    EXPECT_EQ(mac->status(), mac->host()->status());
}

// What a launch does with each saved state: host it, withdraw it, or leave it alone.
struct Saved
{
    const char* name;
    std::function<std::optional<HostState>(const HostState& accepted)> state;
    bool hosts;
    bool revokes;
};

void PrintTo(const Saved& row, std::ostream* out)
{
    *out << row.name;
}

class ThisMacLaunchDecisionTest : public ThisMacFixture, public testing::WithParamInterface<Saved>
{};

INSTANTIATE_TEST_SUITE_P(
    States, ThisMacLaunchDecisionTest,
    testing::Values(
        Saved{"nothing_saved", [](const HostState&) { return std::nullopt; }, false, false},
        Saved{"accepted", [](const HostState& accepted) { return accepted; }, true, false},
        Saved{"approved_but_never_accepted",
              [](HostState state) {
                  state.confirmedAt.reset();
                  return state;
              },
              false, true},
        Saved{"accepted_without_refresh_token",
              [](HostState state) {
                  state.refreshToken.clear();
                  return state;
              },
              false, false},
        Saved{"server_no_longer_acceptable",
              [](HostState state) {
                  state.server = QStringLiteral("http://vudi.example.com");
                  return state;
              },
              false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ThisMacLaunchDecisionTest, HostsOnlyAnAcceptedSignInAndWithdrawsOneNeverAccepted)
{
    const std::optional<HostState> state = GetParam().state(signedIn());
    if (state)
        save(*state);
    launch();

    EXPECT_EQ(mac->host() != nullptr, GetParam().hosts);
    // A bad saved server, like every other case here, stays silent.
    EXPECT_EQ(mac->error(), std::nullopt);
    const QList<FakeRequest> revokes = sent("POST", u"/api/voda/device/revoke");
    ASSERT_EQ(revokes.size(), GetParam().revokes ? 1 : 0);
    if (GetParam().revokes) {
        EXPECT_EQ(revokes.first().json().value(QStringLiteral("refresh_token")).toString(),
                  QStringLiteral("refresh-0"));
    }
    // As saved, or as reloaded after the withdrawal, which leaves no file behind.
    EXPECT_EQ(mac->state(), saved());
    EXPECT_EQ(QFile::exists(home.file(QStringLiteral("host.json"))),
              state.has_value() && !GetParam().revokes);
    if (!GetParam().hosts) {
        EXPECT_EQ(mac->status(), VodaHostStatus());
    }
}

TEST_F(ThisMacLaunchTest, APendingSignInLeftByAnEarlierRunIsWithdrawn)
{
    HostState pending = signedIn(false);
    pending.refreshToken = QStringLiteral("refresh-pending");
    save(pending, true);
    launch();

    ASSERT_TRUE(waitUntil([&] { return !sent("POST", u"/api/voda/device/revoke").isEmpty(); }));
    EXPECT_EQ(sent("POST", u"/api/voda/device/revoke")
                  .first()
                  .json()
                  .value(QStringLiteral("refresh_token"))
                  .toString(),
              QStringLiteral("refresh-pending"));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    EXPECT_EQ(mac->state(), std::nullopt);
    EXPECT_EQ(mac->host(), nullptr);
}

TEST_F(ThisMacLaunchTest, ALockHeldElsewhereShowsItsSentenceAndTouchesNothing)
{
    save(signedIn());
    HostState pending = signedIn(false);
    save(pending, true);
    const LockHolder holder(home.path());
    ASSERT_EQ(holder.line(), QStringLiteral("locked"));
    launch();

    EXPECT_EQ(mac->error(),
              QStringLiteral("Another Velquarin host (the desktop app, or velquarin-host run or a "
                             "folder command) is using ") +
                  home.path() + QStringLiteral(". Quit it, then try again."));
    EXPECT_TRUE(mac->accepted());
    EXPECT_EQ(mac->state(), saved());
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));

    // Nothing runs, so there is nothing to sign out.
    awaitTask(mac->signOut());
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_EQ(mac->state(), saved());
}

} // namespace ThisMacLaunchTestLocal
