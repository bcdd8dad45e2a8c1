#include "tests/app/thismac/ThisMacFixture.h"

#include <QDir>
#include <QJsonObject>

namespace ThisMacTeardownTestLocal {

class ThisMacTeardownTest;

// Work of the controller that holds a device link while Vudi answers: started, and then the
// controller goes away before the answer comes.
struct Work
{
    const char* name;
    QCoro::Task<void> (ThisMacTeardownTest::*start)();
};

void PrintTo(const Work& row, std::ostream* out)
{
    *out << row.name;
}

const QString revokePath = QStringLiteral("/api/voda/device/revoke");
const QString renamePath = QStringLiteral("/api/voda/device");

class ThisMacTeardownTest : public ThisMacFixture, public testing::WithParamInterface<Work>
{
public:
    QCoro::Task<void> withdrawingAPendingSignInAtLaunch()
    {
        HostState pending = signedIn(false);
        pending.refreshToken = QStringLiteral("refresh-pending");
        save(pending, true);
        holdAnswers("POST", revokePath);
        mac = std::make_unique<ThisMac>(services());
        return mac->start();
    }

    QCoro::Task<void> signingTheHostedComputerOut()
    {
        host();
        holdAnswers("POST", revokePath);
        return mac->signOut();
    }

    QCoro::Task<void> decliningAnApprovedSignIn()
    {
        approvedSignIn();
        holdAnswers("POST", revokePath);
        return mac->decline();
    }

    QCoro::Task<void> acceptingAnApprovedSignIn()
    {
        approvedSignIn();
        holdAnswers("PATCH", renamePath);
        mac->setSignInName(QStringLiteral("Desk"));
        return mac->accept();
    }

protected:
    void holdAnswers(const QByteArray& method, const QString& path)
    {
        vudi.on(method, path, FakeReply::json(200, QJsonObject()).held());
        m_held = path;
    }

    void approvedSignIn()
    {
        launch();
        beginUntilCode(vudi.originText());
        approveUntilAccount();
    }

    // Each secret the store holds, as "account: secret".
    std::vector<std::string> secrets() const
    {
        std::vector<std::string> held;
        for (const auto& [key, secret] : store.items)
            held.push_back((key.second + QStringLiteral(": ")).toStdString() +
                           secret.toStdString());
        return held;
    }

    // What the host home holds, the temporary files of an atomic write included.
    std::vector<std::string> homeFiles() const
    {
        std::vector<std::string> names;
        for (const QString& name :
             QDir(home.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            names.push_back(name.toStdString());
        return names;
    }

    QString m_held;
};

INSTANTIATE_TEST_SUITE_P(
    Works, ThisMacTeardownTest,
    testing::Values(
        Work{"withdrawing_a_pending_sign_in_at_launch",
             &ThisMacTeardownTest::withdrawingAPendingSignInAtLaunch},
        Work{"signing_the_hosted_computer_out", &ThisMacTeardownTest::signingTheHostedComputerOut},
        Work{"declining_an_approved_sign_in", &ThisMacTeardownTest::decliningAnApprovedSignIn},
        Work{"accepting_an_approved_sign_in", &ThisMacTeardownTest::acceptingAnApprovedSignIn}),
    [](const auto& info) { return std::string(info.param.name); });

// The controller's owner drops its services (the secret store, the clock) right after it: work
// still waiting for Vudi then would write secrets into a store that is gone.
TEST_P(ThisMacTeardownTest, WorkLeftWaitingForVudiTouchesNoSecretOnceTheControllerIsGone)
{
    QCoro::Task<void> work = (this->*GetParam().start)();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return vudi.heldCount() == 1; }));
    const std::vector<std::string> kept = secrets();
    const std::vector<std::string> files = homeFiles();

    mac.reset();
    // A link still listening hears its answer now and acts on it; it then goes, and with it
    // its connection.
    vudi.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !vudi.stillConnected(m_held); }));

    EXPECT_EQ(secrets(), kept);
    EXPECT_EQ(homeFiles(), files);
}

} // namespace ThisMacTeardownTestLocal
