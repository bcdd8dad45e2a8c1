// The far side of the large-account benchmarks: the tests' fake Vudi server (TLS on 127.0.0.1)
// holding an account of 1,000 chats, the first of which has 10,000 posts, and the long lists of
// LargeLists.h, with the sign-in to it saved in the Secret Service of the session bus this
// program runs on.
// Usage: large_account_server [--no-sign-in] [--short-lists] <authority folder> <request log>
// It writes its test authority into the folder under the name OpenSSL's folder lookup asks for,
// appends "METHOD path" to the log for every request, prints "ready <link of the long chat>" and
// serves until its standard input closes. With --no-sign-in it saves no sign-in and needs no
// Secret Service; with --short-lists the long lists are as short as the reference's.
// The long chat's history comes whole in its first page, as if the person had scrolled back
// through all of it.

#include "LargeAccount.h"
#include "LargeListRoutes.h"
#include "LargeLists.h"
#include "app/account/Credentials.h"
#include "app/account/Vault.h"
#include "platform/SecretStore.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/TestCertificates.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <cstdio>
#include <memory>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <qcorotask.h>
#include <unistd.h>

namespace {

constexpr int chatCount = 1'000;
constexpr int postCount = 10'000;

bool writeAuthority(const QString& folder)
{
    const QByteArray pem = TestCertificates::shared().ca.toPem();
    const std::unique_ptr<BIO, decltype(&BIO_free)> input(
        BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    const std::unique_ptr<X509, decltype(&X509_free)> certificate(
        PEM_read_bio_X509(input.get(), nullptr, nullptr, nullptr), X509_free);
    if (!certificate)
        return false;
    const unsigned long hash = X509_subject_name_hash(certificate.get());
    QFile file(QDir(folder).filePath(QStringLiteral("%1.0").arg(hash, 8, 16, QLatin1Char('0'))));
    return file.open(QIODevice::WriteOnly) && file.write(pem) == pem.size();
}

void serveAccount(FakeVudi& server)
{
    server.on("GET", u"/api/auth/me",
              FakeReply::json(200, QJsonObject{{QStringLiteral("user"), LargeLists::account()}}));
    server.on("GET", u"/api/chats",
              FakeReply::json(
                  200, QJsonObject{{QStringLiteral("chats"), LargeAccount::chats(chatCount)}}));
    // The check of a link asks for the newest post only.
    const FakeReply chat = FakeReply::json(
        200, QJsonObject{{QStringLiteral("chat"), LargeAccount::chat(1)},
                         {QStringLiteral("messages"), LargeAccount::history(postCount)},
                         {QStringLiteral("older"), false}});
    const FakeReply newest = FakeReply::json(
        200,
        QJsonObject{{QStringLiteral("chat"), LargeAccount::chat(1)},
                    {QStringLiteral("messages"), QJsonArray{LargeAccount::historyEntry(postCount)}},
                    {QStringLiteral("older"), true}});
    server.on("GET", QString(QStringLiteral("/api/chats/") + LargeAccount::chatId(1)),
              [chat, newest](const FakeRequest& request) {
                  return request.query.value(QStringLiteral("limit")) == QLatin1String("1") ? newest
                                                                                            : chat;
              });
    server.on("GET", u"/api/projects",
              FakeReply::json(200, QJsonObject{{QStringLiteral("projects"),
                                                QJsonArray{LargeLists::project()}}}));
    server.on("GET", u"/api/models",
              FakeReply::json(
                  200, QJsonObject{
                           {QStringLiteral("models"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")}}}},
                           {QStringLiteral("defaults"),
                            QJsonObject{{QStringLiteral("model"), QStringLiteral("m1")}}}}));
    server.on("GET", u"/api/voda/status",
              FakeReply::json(200, QJsonObject{{QStringLiteral("enabled"), false}}));
}

// The keyring daemon registers its name a moment after it starts.
bool secretServiceArrived()
{
    const QString name = QStringLiteral("org.freedesktop.secrets");
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const QDeadlineTimer deadline(30'000);
    while (!bus->isServiceRegistered(name)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool saveSignIn(const QString& origin)
{
    const Credentials credentials{origin, QStringLiteral("large-account-cookie"),
                                  QStringLiteral("0B6F7D3E-1C2A-4F5B-9D8E-7A6B5C4D3E2F")};
    try {
        return QCoro::waitFor(Vault::save(SecretStore::system(), credentials));
    } catch (const std::exception&) {
        return false;
    }
}

int fail(const char* why)
{
    std::fprintf(stderr, "large_account_server: %s\n", why);
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool signIn = !arguments.removeAll(QStringLiteral("--no-sign-in"));
    const bool shortLists = arguments.removeAll(QStringLiteral("--short-lists"));
    if (arguments.size() != 2)
        return fail("usage: large_account_server [--no-sign-in] [--short-lists] "
                    "<authority folder> <request log>");
    QFile log(arguments.at(1));
    if (!log.open(QIODevice::Append))
        return fail("cannot open the request log");
    FakeVudi server;
    serveAccount(server);
    serveLargeLists(server, shortLists);
    QObject::connect(&server, &FakeVudi::requestReceived, [&log](const FakeRequest& request) {
        log.write(request.method + ' ' + request.path.toUtf8() + '\n');
        log.flush();
    });
    if (!writeAuthority(arguments.at(0)))
        return fail("cannot write the test authority");
    if (signIn && !secretServiceArrived())
        return fail("no Secret Service on the session bus");
    if (signIn && !saveSignIn(server.originText()))
        return fail("the Secret Service refused the saved sign-in");

    // A link in the application's own scheme, as the desktop hands it over.
    const QString link = QStringLiteral("velquarin-code://127.0.0.1:%1/c/").arg(server.port()) +
                         LargeAccount::chatId(1);
    std::printf("ready %s\n", link.toUtf8().constData());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
