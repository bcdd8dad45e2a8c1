/*
 * Checks what an account sends when it signs in, what it saves in the keyring and what state it is
 * left in afterwards. The tests run the sign-in coroutine to its end with awaitTask, then compare
 * the account, the stored credentials and the requests the fake server recorded. Refusals are a
 * table of rows for one parameterized test, which stores an earlier sign-in first to show that a
 * failed attempt leaves it alone. The remaining tests cover a keyring that refuses writes and the
 * change signals of the setters.
 */
#include "app/workspace/Workspace.h"
#include "client/api/VudiAPI.h"
#include "client/conversation/Controller.h"
#include "client/text/TextRules.h"
#include "tests/app/AccountFixture.h"

#include <qt6keychain/keychain.h>

namespace {

using AccountSignInTest = AccountFixture;

// Signs in, out and in again. The saved client id must differ the second time, and each time the
// workspace's controller must carry the id that was saved, or a relaunch would act under another
// one.
TEST_F(AccountSignInTest, EverySignInSavesANewClientId)
{
    Account account(services());
    signIn(account);

    const std::optional<Credentials> first = storedSignIn();
    // Stops the test here when nothing was saved, since the lines below dereference the optional.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->origin, server.originText());
    EXPECT_EQ(first->token, cookie());
    EXPECT_TRUE(TextRules::isUuid(first->client));
    // Equal to its own upper-case form, so the id is saved in upper case and not merely a valid
    // UUID.
    EXPECT_EQ(first->client, first->client.toUpper());

    Workspace* workspace = account.workspace();
    EXPECT_EQ(workspace->controller(), Controller::application(first->client));
    EXPECT_EQ(workspace->api().cookie(), cookie());
    EXPECT_EQ(workspace->account().id(), userId());
    EXPECT_TRUE(workspace->drafts().storesDrafts());
    EXPECT_EQ(workspace->alerts().error(), std::nullopt);
    EXPECT_EQ(shared.attached, QList<const Workspace*>{workspace});
    EXPECT_FALSE(account.loading());
    EXPECT_EQ(account.message(), std::nullopt);

    const QList<FakeRequest> logins = server.requestsTo(u"/api/auth/login");
    // An ASSERT, because first() on an empty list is undefined.
    ASSERT_EQ(logins.size(), 1);
    EXPECT_FALSE(logins.first().hasHeader("cookie"));
    // Compares the whole body, so an additional field, such as a name, would fail the test. The
    // extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(logins.first().json(),
              (QJsonObject{{QStringLiteral("email"), QStringLiteral("ada@example.com")},
                           {QStringLiteral("password"), password()}}));

    awaitTask(account.logout(false));
    signIn(account);
    const std::optional<Credentials> second = storedSignIn();
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second->client, first->client);
    EXPECT_EQ(account.workspace()->controller().id, second->client);
}

TEST_F(AccountSignInTest, RegistrationSendsTheName)
{
    server.on("POST", u"/api/auth/register", signedIn());
    Account account(services());
    account.setAddress(server.originText());

    // The third argument, the name, is what sends this to the register endpoint instead of the
    // login one.
    awaitTask(account.signIn(QStringLiteral("ada@example.com"), password(),
                             QStringLiteral("Ada Lovelace")));

    ASSERT_NE(account.workspace(), nullptr);
    const QList<FakeRequest> registrations = server.requestsTo(u"/api/auth/register");
    ASSERT_EQ(registrations.size(), 1);
    EXPECT_EQ(registrations.first().json().value(QStringLiteral("name")).toString(),
              QStringLiteral("Ada Lovelace"));
    EXPECT_TRUE(server.requestsTo(u"/api/auth/login").isEmpty());
    EXPECT_EQ(storedSignIn()->token, cookie());
}

// The fields choose the case together: an address is used as it stands; without one, a reply is
// what the fake server answers to the login; with neither, the sign-in goes to a server that has
// already stopped.
struct RefusedRow
{
    const char* name;
    const char* address; // empty: the fake server
    std::optional<FakeReply> reply;
    // Empty: the platform's own sentence, which only has to be there.
    const char* message;
};

// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// its raw bytes.
void PrintTo(const RefusedRow& row, std::ostream* out)
{
    *out << row.name;
}

class AccountSignInRefused : public AccountFixture, public testing::WithParamInterface<RefusedRow>
{};

TEST_P(AccountSignInRefused, ShowsTheReasonAndKeepsWhatWasSaved)
{
    const RefusedRow& row = GetParam();
    // A saved sign-in from before stays untouched, even on a 401.
    storeSignIn(saved());
    std::optional<FakeVudi> gone;
    QString address = server.originText();
    if (*row.address) {
        address = QString::fromUtf8(row.address);
    } else if (row.reply) {
        server.on("POST", u"/api/auth/login", *row.reply);
    } else {
        // Starts a second server to get a well-formed address, then destroys it, so that the
        // connection itself fails and no reply arrives.
        gone.emplace();
        address = gone->originText();
        gone.reset();
    }
    Account account(services());
    account.setAddress(address);

    awaitTask(account.signIn(QStringLiteral("ada@example.com"), password()));

    // Must hold before the message is dereferenced below.
    ASSERT_TRUE(account.message().has_value());
    if (*row.message)
        EXPECT_EQ(*account.message(), QString::fromUtf8(row.message));
    else
        EXPECT_FALSE(account.message()->isEmpty());
    EXPECT_FALSE(account.message()->contains(password()));
    EXPECT_EQ(account.workspace(), nullptr);
    EXPECT_FALSE(account.loading());
    // Compares with the sign-in stored at the start: a refusal neither replaces nor removes it.
    EXPECT_EQ(storedSignIn(), saved());
    EXPECT_TRUE(shared.attached.isEmpty());
    // A refused sign-in does not count as a sign-out, so the shared-items receiver hears nothing.
    EXPECT_TRUE(shared.signOuts.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, AccountSignInRefused,
    testing::Values(RefusedRow{"address with a path", "https://vudi.example.com/app", std::nullopt,
                               "Enter the HTTPS address of your Velquarin server without a path."},
                    RefusedRow{"wrong password", "",
                               FakeReply::error(401, QStringLiteral("Wrong email or password."),
                                                QStringLiteral("invalid_credentials")),
                               "Wrong email or password."},
                    RefusedRow{"no session issued", "", FakeReply::json(200, QJsonObject{}),
                               "The server did not issue a sign-in session."},
                    RefusedRow{"server unreachable", "", std::nullopt, ""}),
    [](const testing::TestParamInfo<RefusedRow>& info) {
        std::string name = info.param.name;
        // Test names cannot contain spaces: "wrong password" becomes "wrong_password".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// A failed keyring write does not fail the sign-in. The workspace opens with a warning in its
// alerts, and drafts are not stored either.
TEST_F(AccountSignInTest, ARefusingKeyringLeavesTheSessionUnremembered)
{
    secrets.writeFailure = QKeychain::OtherError;
    Account account(services());
    signIn(account);

    Workspace* workspace = account.workspace();
    EXPECT_EQ(workspace->alerts().error(),
              QStringLiteral("The keyring is unavailable for this build. You can continue, but "
                             "will need to sign in again on launch."));
    EXPECT_FALSE(workspace->drafts().storesDrafts());
    EXPECT_EQ(storedSignIn(), std::nullopt);
    EXPECT_FALSE(account.loading());
}

TEST_F(AccountSignInTest, SettersNotifyOnlyOfChanges)
{
    Account account(services());
    int demo = 0;
    int message = 0;
    int stalled = 0;
    int address = 0;
    QObject::connect(&account, &Account::demoChanged, [&] { ++demo; });
    QObject::connect(&account, &Account::messageChanged, [&] { ++message; });
    QObject::connect(&account, &Account::stalledChanged, [&] { ++stalled; });
    QObject::connect(&account, &Account::addressChanged, [&] { ++address; });

    // Each value equals what a new account already holds, so no signal may fire. The sum is zero
    // only if all four counters are.
    account.setDemo(false);
    account.setMessage(std::nullopt);
    account.setStalled(std::nullopt);
    account.setAddress(Account::defaultAddress());
    EXPECT_EQ(demo + message + stalled + address, 0);

    account.setDemo(true);
    account.setMessage(QStringLiteral("m"));
    account.setStalled(QStringLiteral("s"));
    account.setAddress(QStringLiteral("https://vudi.example.com"));
    // Repeats the current message, so the count for messages stays at 1.
    account.setMessage(QStringLiteral("m"));
    // An empty string is still a set value and differs from "s", so this is a second change and
    // the count for stalled reaches 2.
    account.setStalled(QString());
    EXPECT_EQ(demo, 1);
    EXPECT_EQ(message, 1);
    EXPECT_EQ(stalled, 2);
    EXPECT_EQ(address, 1);
}

} // namespace
