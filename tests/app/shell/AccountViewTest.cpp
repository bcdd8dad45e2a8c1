/*
 * Drives the account view through launch restore, sign-in, registration, address changes, opened
 * URLs, retry and recovery, and checks the screen it reports, the requests that reach the fake
 * server and what the session keeps. Tests about the form start from a view whose restore has
 * already ended; tests about the restore and the retry state build the view themselves and store a
 * sign-in first. A reply has to be staged before the call that sends its request. Held replies
 * keep a check open until they are released, so a test can change the view in the middle of it.
 */
#include "app/shell/AccountView.h"
#include "app/account/Account.h"
#include "app/account/RecoveryView.h"
#include "app/workspace/Workspace.h"
#include "tests/app/AccountFixture.h"

#include <qt6keychain/keychain.h>

namespace {

using Screen = AccountView::Screen;

const QString statusPath = QStringLiteral("/api/auth/status");
const QString registerPath = QStringLiteral("/api/auth/register");
const QString mePath = QStringLiteral("/api/auth/me");

FakeReply registration(bool open)
{
    return FakeReply::json(200, QJsonObject{{QStringLiteral("registrationOpen"), open}});
}

class AccountViewTest : public AccountFixture
{
protected:
    // A view whose launch restore found nothing, so the form shows for the fake server.
    std::unique_ptr<AccountView> formView()
    {
        // Use this with no sign-in stored: otherwise start would try to restore it and might not
        // end at the form.
        auto view = std::make_unique<AccountView>(services());
        awaitTask(view->start());
        view->setAddress(server.originText());
        return view;
    }

    // Puts the form in account-creation mode through a successful check.
    void startRegistering(AccountView& view)
    {
        server.on("GET", statusPath, registration(true));
        awaitTask(view.checkRegistration());
        // A failing ASSERT leaves only this helper, which has to return void for it; the calling
        // test carries on.
        ASSERT_TRUE(view.registering());
    }
};

TEST_F(AccountViewTest, ShowsTheSessionsStateInItsOrder)
{
    AccountView view(services());
    QList<Screen> seen;
    QObject::connect(&view, &AccountView::screenChanged, [&] { seen.append(view.screen()); });
    EXPECT_EQ(view.screen(), Screen::loading);

    awaitTask(view.start());
    EXPECT_EQ(view.screen(), Screen::form);
    // This state stays set until near the end of the test, hidden first by the demo and then by
    // the workspace, and shows again once both are gone.
    view.session().setStalled(QStringLiteral("Vudi is restarting."));
    EXPECT_EQ(view.screen(), Screen::retry);
    // The demo wins over the retry state, and a workspace over the demo.
    view.setDemo(true);
    EXPECT_EQ(view.screen(), Screen::demo);
    view.setAddress(server.originText());
    server.on("POST", u"/api/auth/login", signedIn());
    view.setEmail(QStringLiteral("ada@example.com"));
    view.setPassword(password());
    awaitTask(view.signIn());
    ASSERT_NE(view.session().workspace(), nullptr);
    EXPECT_EQ(view.screen(), Screen::workspace);

    awaitTask(view.signOut());
    // The demo was never switched off, so it is what signing out uncovers.
    EXPECT_EQ(view.screen(), Screen::demo);
    view.setDemo(false);
    view.session().setStalled(std::nullopt);
    EXPECT_EQ(view.screen(), Screen::form);
    // The first loading screen is missing because it was there before any change. Signing in adds
    // no loading entry either, as the demo covers it. The second retry is the moment between
    // leaving the demo and clearing the stalled state.
    EXPECT_EQ(seen, (QList<Screen>{Screen::form, Screen::retry, Screen::demo, Screen::workspace,
                                   Screen::demo, Screen::retry, Screen::form}));
}

TEST_F(AccountViewTest, SignInSendsTheTrimmedEmailAndClearsThePasswordAtOnce)
{
    auto view = formView();
    server.on("POST", u"/api/auth/login",
              FakeReply::error(401, QStringLiteral("Wrong email or password."), QString()));
    view->setEmail(QStringLiteral("  ada@example.com\n"));
    view->setPassword(password());

    // The task is kept instead of awaited, so the checks below see the view while sign-in is still
    // under way. The coroutine runs up to its first suspension during the call, and by then the
    // password must be gone from the field and the loading screen up.
    QCoro::Task<void> submitted = view->signIn();
    EXPECT_TRUE(view->password().isEmpty());
    EXPECT_EQ(view->screen(), Screen::loading);
    awaitTask(std::move(submitted));

    const QList<FakeRequest> sent = server.requestsTo(u"/api/auth/login");
    ASSERT_EQ(sent.size(), 1);
    // The request still carries the password although the field was emptied before the answer
    // came, so sign-in has to take its copy before clearing.
    EXPECT_EQ(sent.first().json(),
              (QJsonObject{{QStringLiteral("email"), QStringLiteral("ada@example.com")},
                           {QStringLiteral("password"), password()}}));
    EXPECT_EQ(view->screen(), Screen::form);
    EXPECT_EQ(view->session().message(), QStringLiteral("Wrong email or password."));
    // Trimming applies to what is sent; the text in the field stays as typed, even after a
    // failure.
    EXPECT_EQ(view->email(), QStringLiteral("  ada@example.com\n"));
}

TEST_F(AccountViewTest, SignInNeedsAnEmailAndAPassword)
{
    const struct
    {
        const char* email;
        const char* password;
    } cases[] = {{"", "secret"}, {"ada@example.com", ""}};
    auto view = formView();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.email);
        view->setEmail(QString::fromUtf8(row.email));
        view->setPassword(QString::fromUtf8(row.password));
        EXPECT_FALSE(view->canSubmit());
        // Called although canSubmit is false: sign-in has to refuse missing input itself and not
        // rely on a disabled button.
        awaitTask(view->signIn());
    }
    // Making the form sends nothing either, so the empty list covers both rows.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AccountViewTest, RegistrationUsesTheTrimmedName)
{
    auto view = formView();
    startRegistering(*view);
    // In account-creation mode the same signIn call posts to the register path, not to the login
    // path.
    server.on("POST", registerPath, signedIn());
    view->setName(QStringLiteral("  Ada Lovelace "));
    view->setEmail(QStringLiteral("ada@example.com"));
    view->setPassword(password());
    ASSERT_TRUE(view->canSubmit());

    awaitTask(view->signIn());

    const QList<FakeRequest> sent = server.requestsTo(registerPath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json().value(QStringLiteral("name")).toString(),
              QStringLiteral("Ada Lovelace"));
    EXPECT_NE(view->session().workspace(), nullptr);
}

TEST_F(AccountViewTest, MainButtonRulesForANewAccount)
{
    // Nine digits are too few and ten are enough, but not without a name. Each key emoji takes two
    // UTF-16 units, so five of them have a QString size of 10 and must still be refused as five
    // characters. A rule based on size() would let them through.
    const struct
    {
        const char* name;
        const char* password;
        bool enabled;
    } cases[] = {
        {"Ada", "123456789", false},
        {"Ada", "1234567890", true},
        {"", "1234567890", false},
        // Ten characters as a person counts them.
        {"Ada", "🔑🔑🔑🔑🔑🔑🔑🔑🔑🔑", true},
        {"Ada", "🔑🔑🔑🔑🔑", false},
    };
    auto view = formView();
    view->setEmail(QStringLiteral("ada@example.com"));
    view->setPassword(QStringLiteral("short"));
    // Signing in has no length rule.
    EXPECT_TRUE(view->canSubmit());
    // Entering account creation empties the password, so each row sets its own.
    startRegistering(*view);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.password);
        view->setName(QString::fromUtf8(row.name));
        view->setPassword(QString::fromUtf8(row.password));
        EXPECT_EQ(view->canSubmit(), row.enabled);
    }
}

TEST_F(AccountViewTest, ReturnInThePasswordFieldChecksOnlyEmailAndPassword)
{
    auto view = formView();
    startRegistering(*view);
    server.on("POST", registerPath, signedIn());
    view->setEmail(QStringLiteral("ada@example.com"));
    view->setPassword(QStringLiteral("short"));
    // Two rules fail here: the name is empty and the password has five characters, not ten.
    ASSERT_FALSE(view->canSubmit());

    // Goes through all the same, because signIn checks just that email and password are filled in.
    // The name and length rules belong to canSubmit, and the server gets to judge the rest.
    awaitTask(view->signIn());

    ASSERT_EQ(server.requestsTo(registerPath).size(), 1);
    // The empty name is sent as an empty string. A missing key would give an undefined value,
    // which does not equal this one.
    EXPECT_EQ(server.requestsTo(registerPath).first().json().value(QStringLiteral("name")),
              QJsonValue(QString()));
}

TEST_F(AccountViewTest, RegistrationCheckAnswers)
{
    // An answer without the flag counts as closed, so account creation needs an explicit yes. A
    // failed check shows the server's own message instead of the text about closed registration.
    const struct
    {
        const char* name;
        FakeReply reply;
        bool registering;
        std::optional<QString> message;
    } cases[] = {
        {"open", registration(true), true, std::nullopt},
        {"closed", registration(false), false,
         QStringLiteral("Registration is closed. Ask the server administrator for an account.")},
        {"flag missing", FakeReply::json(200, QJsonObject{}), false,
         QStringLiteral("Registration is closed. Ask the server administrator for an account.")},
        {"server failure", FakeReply::error(503, QStringLiteral("Vudi is restarting."), QString()),
         false, QStringLiteral("Vudi is restarting.")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto view = formView();
        server.on("GET", statusPath, row.reply);
        // Set beforehand to show that a check does not leave an old message standing: an open
        // registration clears it and the other answers replace it.
        view->session().setMessage(QStringLiteral("An older message."));
        view->setPassword(password());

        awaitTask(view->checkRegistration());

        EXPECT_EQ(view->registering(), row.registering);
        EXPECT_EQ(view->session().message(), row.message);
        // Only an open registration starts the new account with an empty password.
        EXPECT_EQ(view->password().isEmpty(), row.registering);
        EXPECT_FALSE(view->checking());
        // The server is shared by the rows and keeps their requests, so the last one is the one
        // this row sent.
        const FakeRequest sent = server.requests().last();
        EXPECT_EQ(sent.path, statusPath);
        // The check asks about the server, not about an account, so it goes out without a session
        // cookie.
        EXPECT_FALSE(sent.hasHeader("cookie"));
    }
}

TEST_F(AccountViewTest, AnInvalidAddressFailsTheCheckWithoutARequest)
{
    auto view = formView();
    // Refused before anything is sent. The check must still end properly, with a message to show
    // and `checking` back to false, or the form would stay busy.
    view->setAddress(QStringLiteral("http://vudi.example/path"));
    awaitTask(view->checkRegistration());
    EXPECT_TRUE(server.requests().isEmpty());
    ASSERT_TRUE(view->session().message().has_value());
    EXPECT_FALSE(view->session().message()->isEmpty());
    EXPECT_FALSE(view->checking());
    EXPECT_FALSE(view->registering());
}

TEST_F(AccountViewTest, AnAnswerForAChangedAddressIsIgnored)
{
    // Either answer would leave a trace if it were applied: the first would switch to account
    // creation, the second would set a message.
    const FakeReply replies[] = {
        registration(true).held(),
        FakeReply::error(500, QStringLiteral("Broken."), QString()).held(),
    };
    for (const FakeReply& reply : replies) {
        auto view = formView();
        server.on("GET", statusPath, reply);
        QCoro::Task<void> check = view->checkRegistration();
        // Requests add up over the two rounds, so the first waits for one and the second for two.
        // Waiting makes sure the check is really in flight before the address changes.
        ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 1));
        EXPECT_TRUE(view->checking());
        // One added slash is enough to count as a change, even though the address still leads to
        // the same server.
        view->setAddress(server.originText() + QStringLiteral("/"));
        // Released after the change, so the answer arrives for an address the form no longer has.
        server.release(statusPath);
        awaitTask(std::move(check));

        EXPECT_FALSE(view->registering());
        EXPECT_EQ(view->session().message(), std::nullopt);
        EXPECT_FALSE(view->checking());
    }
}

TEST_F(AccountViewTest, ASecondCheckWhileOneRunsIsIgnored)
{
    auto view = formView();
    server.on("GET", statusPath, registration(true).held());
    QCoro::Task<void> first = view->checkRegistration();
    ASSERT_TRUE(server.waitForRequests(1));
    // Has to return while the first reply is still held. If it waited for the running check, the
    // test would hang here, as the release comes afterwards.
    awaitTask(view->checkRegistration());
    server.release(statusPath);
    awaitTask(std::move(first));
    EXPECT_EQ(server.requestsTo(statusPath).size(), 1);
    EXPECT_TRUE(view->registering());
}

TEST_F(AccountViewTest, LeavingAccountCreationKeepsTheName)
{
    auto view = formView();
    startRegistering(*view);
    view->setName(QStringLiteral("Ada"));
    view->setPassword(password());
    view->session().setMessage(QStringLiteral("Email already in use."));

    // Drops what belonged to the attempt, the password and the error, and keeps the name in case
    // the user goes back to creating an account.
    view->useExistingAccount();

    EXPECT_FALSE(view->registering());
    EXPECT_TRUE(view->password().isEmpty());
    EXPECT_EQ(view->session().message(), std::nullopt);
    EXPECT_EQ(view->name(), QStringLiteral("Ada"));
}

TEST_F(AccountViewTest, ChangingTheAddressResetsTheForm)
{
    auto view = formView();
    startRegistering(*view);
    view->setPassword(password());
    view->setEmail(QStringLiteral("ada@example.com"));
    view->session().setMessage(QStringLiteral("Email already in use."));

    // Whether registration is open was the previous server's answer, so the mode cannot carry over
    // to a new address. The password and the message go with it, while the email stays.
    view->setAddress(QStringLiteral("https://vudi.example"));

    EXPECT_FALSE(view->registering());
    EXPECT_TRUE(view->password().isEmpty());
    EXPECT_EQ(view->session().message(), std::nullopt);
    EXPECT_EQ(view->email(), QStringLiteral("ada@example.com"));
}

TEST_F(AccountViewTest, RoutesOpenedUrls)
{
    // The scheme matches in any letter case, and the slashes after it are not required. Web and
    // mail addresses are neither links nor files here and leave both sides untouched.
    const struct
    {
        const char* url;
        bool link;
        bool file;
    } cases[] = {
        {"velquarin-code://chat/7f1c", true, false},   {"VELQUARIN-CODE://chat/7f1c", true, false},
        {"Velquarin-Code:draft?text=hi", true, false}, {"file:///home/ada/notes.txt", false, true},
        {"https://vudi.example/c/7f1c", false, false}, {"mailto:ada@example.com", false, false},
    };
    // Before anyone signed in: the launch restore has not even ended.
    AccountView view(services());
    for (const auto& row : cases) {
        SCOPED_TRACE(row.url);
        const QUrl url(QString::fromUtf8(row.url));
        // The view and the shared recorder live on from row to row; without emptying both, the
        // link of one row would still be there in the next.
        shared.opened.clear();
        view.takeIncoming();

        view.open(url);

        EXPECT_EQ(view.incoming(), row.link ? std::optional<QUrl>(url) : std::nullopt);
        EXPECT_EQ(shared.opened, row.file ? QList<QUrl>{url} : QList<QUrl>{});
    }
}

TEST_F(AccountViewTest, KeepsTheLastLinkUntilTaken)
{
    AccountView view(services());
    int changes = 0;
    QObject::connect(&view, &AccountView::incomingChanged, [&] { ++changes; });
    view.open(QUrl(QStringLiteral("velquarin-code://chat/one")));
    // Replaces the first link, which is lost; links do not queue up.
    view.open(QUrl(QStringLiteral("velquarin-code://chat/two")));
    EXPECT_EQ(view.takeIncoming(), QUrl(QStringLiteral("velquarin-code://chat/two")));
    EXPECT_EQ(view.incoming(), std::nullopt);
    EXPECT_EQ(view.takeIncoming(), std::nullopt);
    // Two for the opened links and one for the take that emptied the slot. Taking from an empty
    // slot changes nothing and gives no signal.
    EXPECT_EQ(changes, 3);
}

TEST_F(AccountViewTest, ComingToTheFrontRetriesOncePerActivation)
{
    storeSignIn(saved());
    server.on("GET", mePath, FakeReply::error(502, QStringLiteral("Bad gateway."), QString()));
    AccountView view(services());
    // The window is already in front when the restore starts. This activation sends nothing
    // itself, so the single request counted below comes from start.
    awaitTask(view.setActive(true));
    awaitTask(view.start());
    ASSERT_EQ(view.screen(), Screen::retry);
    ASSERT_EQ(server.requestsTo(mePath).size(), 1);

    // Already in front: nothing.
    awaitTask(view.setActive(true));
    EXPECT_EQ(server.requestsTo(mePath).size(), 1);

    // A retry needs the step from inactive to active, so this pair brings the count from 1 to 2,
    // and the repeated activation after it leaves it at 2.
    awaitTask(view.setActive(false));
    awaitTask(view.setActive(true));
    EXPECT_EQ(server.requestsTo(mePath).size(), 2);
    awaitTask(view.setActive(true));
    EXPECT_EQ(server.requestsTo(mePath).size(), 2);

    // Outside the retry state, coming to the front restores nothing.
    view.signInAgain();
    awaitTask(view.setActive(false));
    awaitTask(view.setActive(true));
    EXPECT_EQ(server.requestsTo(mePath).size(), 2);
}

// Closing an unlock prompt brings the window to the front; that retry must not ask again, or
// the prompt would come back at once. Retry asks.
TEST_F(AccountViewTest, OnlyRetryAsksToUnlockTheKeyring)
{
    storeSignIn(saved());
    // A read refused by the keyring leads to the retry screen, not to the form, so the stored
    // sign-in is not treated as missing.
    secrets.readFailure = QKeychain::AccessDenied;
    AccountView view(services());
    awaitTask(view.start());
    ASSERT_EQ(view.screen(), Screen::retry);
    ASSERT_EQ(secrets.reads, std::vector{SecretStore::Unlock::ask});

    awaitTask(view.setActive(false));
    awaitTask(view.setActive(true));
    EXPECT_EQ(view.screen(), Screen::retry);
    // The activation did read the store again, but without permission to prompt.
    EXPECT_EQ(secrets.reads.back(), SecretStore::Unlock::never);

    secrets.unlock();
    server.on("GET", mePath, FakeReply::json(200, userAnswer()));
    awaitTask(view.retry());
    EXPECT_EQ(view.screen(), Screen::workspace);
    // The reads in order: 0 from start, which may ask; 1 from the activation, which may not; 2
    // from the retry, which may ask again.
    EXPECT_EQ(secrets.reads.at(2), SecretStore::Unlock::ask);
}

TEST_F(AccountViewTest, RetryAndSignInAgain)
{
    storeSignIn(saved());
    server.on("GET", mePath, FakeReply::error(502, QStringLiteral("Bad gateway."), QString()));
    AccountView view(services());
    awaitTask(view.start());
    ASSERT_EQ(view.screen(), Screen::retry);
    EXPECT_TRUE(shared.restoringNow);

    // Leaves the retry state without touching the store, which is what lets the retry further down
    // succeed.
    view.signInAgain();
    EXPECT_EQ(view.screen(), Screen::form);
    EXPECT_FALSE(shared.restoringNow);
    // The saved sign-in stays, and the form has its server.
    EXPECT_EQ(storedSignIn(), saved());
    EXPECT_EQ(view.address(), server.originText());

    // Puts the form back into the retry state by hand; the server now accepts the saved sign-in,
    // so the same retry ends in the workspace.
    view.session().setStalled(QStringLiteral("Bad gateway."));
    server.on("GET", mePath, FakeReply::json(200, userAnswer()));
    awaitTask(view.retry());
    EXPECT_EQ(view.screen(), Screen::workspace);
}

TEST_F(AccountViewTest, RecoveryStartsFromTheFormEachTime)
{
    auto view = formView();
    view->setEmail(QStringLiteral("ada@example.com"));
    EXPECT_EQ(view->recovery(), nullptr);

    // Opening makes a recovery view filled with the form's address and email as they are now;
    // closing leaves a null pointer, so do not keep the old one across the call.
    view->setRecovery(true);
    ASSERT_NE(view->recovery(), nullptr);
    EXPECT_EQ(view->recovery()->address(), server.originText());
    EXPECT_EQ(view->recovery()->email(), QStringLiteral("ada@example.com"));
    view->recovery()->setLink(QStringLiteral("https://elsewhere.example/reset#x"));
    view->recovery()->setEmail(QStringLiteral("other@example.com"));
    // Nothing the sheet does reaches the form.
    EXPECT_EQ(view->email(), QStringLiteral("ada@example.com"));

    view->setRecovery(false);
    EXPECT_EQ(view->recovery(), nullptr);
    view->setRecovery(true);
    ASSERT_NE(view->recovery(), nullptr);
    // An empty link and the form's email, not the other one entered before, show that reopening
    // starts afresh.
    EXPECT_TRUE(view->recovery()->link().isEmpty());
    EXPECT_EQ(view->recovery()->email(), QStringLiteral("ada@example.com"));
}

} // namespace
