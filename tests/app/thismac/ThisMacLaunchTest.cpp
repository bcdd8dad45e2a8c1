/*
 * Checks what a launch of ThisMac does with a sign-in left by an earlier run: host it, withdraw it
 * at the server, or leave it alone and say why. The tests seed the home with save() and the
 * keyring store with its failures, call launch(), then compare what mac reports with the files on
 * disk and the requests the fake server received. Seeding has to come first, because launch() is
 * the step that reads it. The view and the summary are checked where the keyring cannot be read,
 * since they must repeat the reason mac gives.
 */
#include "app/thismac/ThisMacSummary.h"
#include "app/thismac/ThisMacView.h"
#include "tests/app/thismac/ThisMacFixture.h"
#include "tests/support/BuildPaths.h"

#include <QProcess>
#include <qt6keychain/keychain.h>

namespace ThisMacLaunchTestLocal {

using ThisMacLaunchTest = ThisMacFixture;

// Takes the host home's lock in another process and holds it until dropped.
class LockHolder
{
public:
    // Returns once the child has printed a whole line, so the caller can tell from line() whether
    // the lock is taken. If the child fails to start, exits early or stays silent until the wait
    // times out, the loop ends and line() lacks the expected word.
    explicit LockHolder(const QString& home)
    {
        m_process.start(BuildPaths::lockHolder(), {QStringLiteral("hold"), home});
        // Output can arrive in pieces, so one ready-read is not enough: the loop goes on until a
        // full line is buffered.
        while (!m_process.canReadLine() && m_process.waitForReadyRead()) {
        }
        m_line = QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // Killing alone only asks for the end; the wait makes sure the process has exited, and its
    // lock with it, before the QProcess member is destroyed.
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
    // Stored before launch(), so the host finds the session when it starts.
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
    // While hosting, mac passes on the host's own status rather than a copy that could lag behind.
    EXPECT_EQ(mac->status(), mac->host()->status());
}

// What a launch does with each saved state: host it, withdraw it, or leave it alone.
struct Saved
{
    const char* name;
    // Makes the state to save from an accepted one; nullopt means nothing is saved. The rows that
    // change something take the state by value, so they edit their own copy.
    std::function<std::optional<HostState>(const HostState& accepted)> state;
    bool hosts;
    bool revokes;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in a failure
// instead of the bytes of the struct.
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
                  // The confirmation time is what tells an accepted sign-in from one merely
                  // approved at the server; without it the launch withdraws the sign-in.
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
    // Counted right after launch() without waiting, so the withdrawal of a never accepted sign-in
    // must be finished by then.
    ASSERT_EQ(revokes.size(), GetParam().revokes ? 1 : 0);
    if (GetParam().revokes) {
        EXPECT_EQ(revokes.first().json().value(QStringLiteral("refresh_token")).toString(),
                  QStringLiteral("refresh-0"));
    }
    // As saved, or as reloaded after the withdrawal, which leaves no file behind.
    EXPECT_EQ(mac->state(), saved());
    // The file stays when something was saved and not withdrawn: "accepted" gives true and true,
    // "nothing_saved" fails the first half, and "approved_but_never_accepted" fails the second.
    EXPECT_EQ(QFile::exists(home.file(QStringLiteral("host.json"))),
              state.has_value() && !GetParam().revokes);
    if (!GetParam().hosts) {
        EXPECT_EQ(mac->status(), VodaHostStatus());
    }
}

TEST_F(ThisMacLaunchTest, APendingSignInLeftByAnEarlierRunIsWithdrawn)
{
    HostState pending = signedIn(false);
    // A token of its own shows that the revoke request below carries the pending sign-in's token
    // and not another one.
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
    // Lives until the end of the test, so the lock is held through launch() and signOut(). The
    // check of its line comes before launch(), which could otherwise take the lock first.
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

// A locked keyring is no signed-out state: signing in again would register a second device
// without its folders. The launch says why nothing is hosted and goes on once it is unlocked.
TEST_F(ThisMacLaunchTest, ALockedKeyringIsSaidAndHostingStartsOnceUnlocked)
{
    save(signedIn());
    HostState pending = signedIn(false);
    pending.refreshToken = QStringLiteral("refresh-pending");
    save(pending, true);
    store.readFailure = QKeychain::AccessDenied;
    launch();
    const ThisMacView view(*mac);

    const QString locked = QStringLiteral("This computer\u2019s sign-in can\u2019t be read while "
                                          "the keyring is locked. Hosting starts once it is "
                                          "unlocked.");
    EXPECT_EQ(mac->unreadable(), locked);
    EXPECT_EQ(view.face(), ThisMacView::Face::unreadable);
    EXPECT_EQ(view.unreadable(), locked);
    EXPECT_EQ(thisMacSummary(*mac),
              (QStringList{QStringLiteral("This computer is not hosting Voda work"), locked}));
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->error(), std::nullopt);
    EXPECT_TRUE(vudi.requests().isEmpty());
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("host.json"))));
    EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("host-pending.json"))));
    // One reader is waiting for the unlock; this is what lets hosting start below without a second
    // launch. The refusal in the next test leaves none waiting.
    ASSERT_EQ(store.waiting(), 1u);

    // Unlocked, the window goes from the locked face to hosting, never offering a new sign-in
    // between the two.
    QList<ThisMacView::Face> faces;
    // Records the face at every change, because a sign-in offer that appeared briefly would be
    // gone by the time the final face is checked.
    QObject::connect(&view, &ThisMacView::changed, [&] { faces.append(view.face()); });
    store.unlock();
    ASSERT_TRUE(waitUntil([&] { return mac->status().online; }));
    EXPECT_EQ(mac->unreadable(), std::nullopt);
    EXPECT_EQ(view.face(), ThisMacView::Face::hosting);
    EXPECT_FALSE(faces.contains(ThisMacView::Face::signedOut));
    EXPECT_EQ(mac->state(), saved());
    EXPECT_EQ(device.hellos().size(), 1);
    // The pending sign-in, left alone while the keyring was locked, is withdrawn after the unlock
    // too.
    ASSERT_TRUE(waitUntil([&] { return !sent("POST", u"/api/voda/device/revoke").isEmpty(); }));
}

// Another refusal of the keyring is said too, with its status, and waits for no unlock.
TEST_F(ThisMacLaunchTest, AKeyringThatRefusesToReadIsSaidWithItsStatus)
{
    save(signedIn());
    store.readFailure = QKeychain::OtherError;
    launch();

    // The number in brackets is the value of QKeychain::OtherError, the failure set above.
    EXPECT_EQ(mac->unreadable(),
              QStringLiteral("Could not read the sign-in from the keyring (7)."));
    EXPECT_EQ(ThisMacView(*mac).face(), ThisMacView::Face::unreadable);
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(store.waiting(), 0u);
    EXPECT_TRUE(vudi.requests().isEmpty());
}

} // namespace ThisMacLaunchTestLocal
