/*
 * Takes accounts through a refused password, a keyring that refuses writes, an expired session, a
 * failed restore and a failed sign-out, then checks that neither the password nor the session
 * cookie surfaced. A Qt message handler gathers the log lines into a shared list, while the test
 * copies the shown messages after a step, before a later one can replace them. The search comes
 * last, over the log, the copied messages and the preferences together.
 */
#include "app/workspace/Workspace.h"
#include "client/api/VudiError.h"
#include "tests/app/AccountFixture.h"

#include <QLoggingCategory>
#include <qt6keychain/keychain.h>

namespace {

// A message handler is a plain function and carries no state, so the lines live in a static list
// that outlasts a single capture.
QStringList& logged()
{
    static QStringList lines;
    return lines;
}

void keepLine(QtMsgType, const QMessageLogContext&, const QString& line)
{
    logged().append(line);
}

// Every log line of every category, debug included, while it lives.
class LogCapture
{
public:
    // Installing a handler returns the one it replaces, which the destructor puts back.
    LogCapture() : m_previous(qInstallMessageHandler(keepLine))
    {
        logged().clear();
        // Debug output is often filtered out by category; without this rule a secret written at
        // debug level would go unnoticed.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    }
    ~LogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }

private:
    QtMessageHandler m_previous;
};

using AccountSecretsTest = AccountFixture;

TEST_F(AccountSecretsTest, CookieAndPasswordReachNoLogTextOrSetting)
{
    // Made before the account, so that lines logged while the account is constructed are captured
    // too.
    const LogCapture capture;
    QStringList shown;
    Account account(services());
    const auto keepShown = [&] {
        shown << account.message().value_or(QString()) << account.stalled().value_or(QString());
        // A failed sign-in or an expiry leaves no workspace, and then there are no alerts to read.
        if (account.workspace())
            shown << account.workspace()->alerts().error().value_or(QString());
    };

    // A refused password, a refusing keychain, a session that expires.
    server.on("POST", u"/api/auth/login",
              FakeReply::error(401, QStringLiteral("Wrong email or password."), QString()));
    account.setAddress(server.originText());
    awaitTask(account.signIn(QStringLiteral("ada@example.com"), password()));
    keepShown();
    secrets.writeFailure = QKeychain::OtherError;
    signIn(account);
    keepShown();
    // Reports a 401 as a request of the signed-in workspace would, without needing a request to
    // fail.
    account.workspace()->alerts().report(std::make_exception_ptr(
        VudiError(QStringLiteral("Sign in again."), 401, QStringLiteral("unauthorized"))));
    keepShown();

    // A saved session the server no longer knows, then one whose sign-out fails.
    secrets.writeFailure.reset();
    storeSignIn(saved(cookie()));
    server.on("GET", u"/api/auth/me", FakeReply::error(401, QStringLiteral("Expired."), QString()));
    Account relaunched(services());
    awaitTask(relaunched.restore(false));
    shown << relaunched.message().value_or(QString());
    server.on("POST", u"/api/auth/logout",
              FakeReply::error(500, QStringLiteral("Internal error."), QString()));
    signIn(account);
    awaitTask(account.logout(false));
    keepShown();

    for (const QString& secret : {password(), cookie()}) {
        for (const QString& line : std::as_const(logged()))
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
        for (const QString& text : std::as_const(shown))
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
        for (auto it = preferences.values().cbegin(); it != preferences.values().cend(); ++it) {
            EXPECT_FALSE(it.key().contains(secret));
            EXPECT_FALSE(it.value().toString().contains(secret));
        }
    }
}

} // namespace
