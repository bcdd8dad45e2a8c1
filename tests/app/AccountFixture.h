#pragma once

#include "app/account/Account.h"
#include "app/account/Credentials.h"
#include "app/account/Vault.h"
#include "app/thismac/ThisMacServices.h"
#include "platform/XdgAutostart.h"
#include "tests/app/FakeSharedItems.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryPreferences.h"

#include <QTemporaryDir>
#include <gmock/gmock.h>

// One account session against the fake server, with its stores in memory.
class AccountFixture : public testing::Test
{
public:
    static QString clientId() { return QStringLiteral("0B6F7D3E-1C2A-4F5B-9D8E-7A6B5C4D3E2F"); }
    static QString userId() { return QStringLiteral("u-1"); }
    static QString password() { return QStringLiteral("correct horse battery"); }
    static QString cookie() { return QStringLiteral("session-cookie-4f2a"); }

    static const MemorySecretStore::Key& signInItem()
    {
        static const MemorySecretStore::Key key{Vault::service(), QStringLiteral("active")};
        return key;
    }
    static const MemorySecretStore::Key& draftsItem()
    {
        static const MemorySecretStore::Key key{Vault::service(), QStringLiteral("text-drafts")};
        return key;
    }

    // What "/api/auth/me" and the sign-in requests answer for the signed-in user.
    static QJsonObject userAnswer(const QString& id = userId())
    {
        return {{QStringLiteral("user"),
                 QJsonObject{{QStringLiteral("id"), id},
                             {QStringLiteral("email"), QStringLiteral("ada@example.com")}}}};
    }

    static FakeReply signedIn(const QString& issued = cookie(), const QString& receipt = {})
    {
        QJsonObject answer = userAnswer();
        if (!receipt.isEmpty())
            answer.insert(QStringLiteral("logoutReceipt"), receipt);
        return FakeReply::json(200, answer)
            .withHeader("Set-Cookie",
                        "vc_session=" + issued.toUtf8() + "; Path=/; Secure; HttpOnly");
    }

    // Trusts the fake server and nothing else.
    SessionConfiguration network() const
    {
        SessionConfiguration configuration;
        configuration.tls = server.clientTls();
        return configuration;
    }

protected:
    AccountServices services(std::chrono::milliseconds probeLimit = std::chrono::seconds(20))
    {
        return AccountServices{shared, preferences, *keyring, clock, network(), probeLimit};
    }

    // The application's hosting, in a host home and configuration folder of the test's own.
    ThisMacServices thisMacServices()
    {
        return ThisMacServices{.secrets = *keyring,
                               .clock = clock,
                               .tls = server.clientTls(),
                               .loginItem = autostart,
                               .trayAvailable = [this] {
                                   return tray;
                               }};
    }

    Credentials saved(const QString& token = QStringLiteral("saved-cookie")) const
    {
        return {server.originText(), token, clientId()};
    }
    void storeSignIn(const Credentials& credentials)
    {
        secrets.items[signInItem()] = credentials.encoded();
    }
    std::optional<Credentials> storedSignIn() const
    {
        const auto found = secrets.items.find(signInItem());
        if (found == secrets.items.end())
            return std::nullopt;
        return Credentials::decoded(found->second);
    }

    // Signs in on the fake server with the form's address pointing at it.
    void signIn(Account& session, const QString& receipt = {})
    {
        server.on("POST", u"/api/auth/login", signedIn(cookie(), receipt));
        session.setAddress(server.originText());
        awaitTask(session.signIn(QStringLiteral("ada@example.com"), password()));
        ASSERT_NE(session.workspace(), nullptr)
            << session.message().value_or(QString()).toStdString();
    }

    FakeVudi server;
    MemorySecretStore secrets;
    // Where the session and the hosting keep their secrets: `secrets`, unless a test runs on
    // the desktop's keyring.
    SecretStore* keyring = &secrets;
    MemoryPreferences preferences;
    ManualClock clock;
    FakeSharedItems shared;
    ScopedHostHome hostHome;
    QTemporaryDir configHome;
    XdgAutostart autostart{configHome.path()};
    // Whether the desktop has a tray now; the offscreen platform has none.
    bool tray = false;
};
