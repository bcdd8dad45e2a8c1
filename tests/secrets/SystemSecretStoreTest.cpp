#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/store/Keychain.h"
#include "platform/SecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <atomic>
#include <gmock/gmock.h>

// These run against a real Secret Service on a private bus (see with-secret-service).
namespace {

const QString service = QStringLiteral("com.velquarin.voda.test");

std::optional<QByteArray> read(const QString& serviceName, const QString& account)
{
    return awaitTask(SecretStore::system().read(serviceName, account));
}

TEST(SystemSecretStore, WritesReadsReplacesAndRemovesAnItem)
{
    SecretStore& store = SecretStore::system();
    const QByteArray binary("\x00\x01\xfe\xff secret", 11);
    awaitTask(store.write(service, QStringLiteral("active"), binary));
    EXPECT_EQ(read(service, QStringLiteral("active")), binary);

    awaitTask(store.write(service, QStringLiteral("active"), "replaced"));
    EXPECT_EQ(read(service, QStringLiteral("active")), QByteArray("replaced"));

    awaitTask(store.remove(service, QStringLiteral("active")));
    EXPECT_EQ(read(service, QStringLiteral("active")), std::nullopt);
    EXPECT_NO_THROW(awaitTask(store.remove(service, QStringLiteral("active"))));
}

TEST(SystemSecretStore, AMissingItemReadsAsNoneAndItemsAreKeptApart)
{
    SecretStore& store = SecretStore::system();
    EXPECT_EQ(read(service, QStringLiteral("never-written")), std::nullopt);

    awaitTask(store.write(service, QStringLiteral("active"), "sign-in"));
    EXPECT_EQ(read(service, QStringLiteral("text-drafts")), std::nullopt);
    EXPECT_EQ(read(QStringLiteral("another.service"), QStringLiteral("active")), std::nullopt);
    awaitTask(store.remove(service, QStringLiteral("text-drafts")));
    EXPECT_EQ(read(service, QStringLiteral("active")), QByteArray("sign-in"));
}

struct WorkerOutcome
{
    std::atomic<bool> done = false;
    QThread* resumedOn = nullptr;
    std::optional<QByteArray> found;
    QString failure;
};

QCoro::Task<void> roundTripHere(QString account, WorkerOutcome* outcome)
{
    try {
        co_await SecretStore::system().write(service, account, "from the worker");
        outcome->found = co_await SecretStore::system().read(service, account);
        outcome->resumedOn = QThread::currentThread();
    } catch (const std::exception& error) {
        outcome->failure = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

TEST(SystemSecretStore, ServesCallersOnAnyThread)
{
    QThread worker;
    worker.start();
    auto* context = new QObject;
    context->moveToThread(&worker);
    QObject::connect(&worker, &QThread::finished, context, &QObject::deleteLater);

    WorkerOutcome outcome;
    QMetaObject::invokeMethod(context,
                              [&outcome] { roundTripHere(QStringLiteral("worker"), &outcome); });
    awaitTask(SecretStore::system().write(service, QStringLiteral("main"), "from main"));
    EXPECT_EQ(read(service, QStringLiteral("main")), QByteArray("from main"));
    ASSERT_TRUE(waitUntil([&] { return outcome.done.load(); }, 30000));

    worker.quit();
    worker.wait();
    EXPECT_EQ(outcome.failure, QString());
    EXPECT_EQ(outcome.found, QByteArray("from the worker"));
    EXPECT_EQ(outcome.resumedOn, &worker);
}

TEST(SystemSecretStore, KeepsTheHostStateSecretsOutOfTheFile)
{
    const ScopedHostHome home;
    SecretStore& store = SecretStore::system();
    HostState state(QStringLiteral("https://vudi.example"), InstallationKey());
    state.deviceId = QStringLiteral("device-1");
    state.accessToken = QStringLiteral("access-1");
    state.refreshToken = QStringLiteral("refresh-1");
    state.confirmedAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    awaitTask(HostPaths::save(store, state, false));

    EXPECT_EQ(awaitTask(HostPaths::load(store)), state);
    EXPECT_EQ(awaitTask(HostPaths::loadPending(store)), std::nullopt);
    QFile file(home.file(QStringLiteral("host.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject written = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(written.value(QStringLiteral("refreshToken")).toString(QStringLiteral("?")),
              QString());
    const std::optional<QByteArray> item = read(Keychain::service(), home.path());
    ASSERT_TRUE(item);
    EXPECT_EQ(Keychain::decode(*item)->refreshToken, QStringLiteral("refresh-1"));

    awaitTask(HostPaths::save(store, HostState(state.server, InstallationKey()), false));
    EXPECT_EQ(read(Keychain::service(), home.path()), std::nullopt);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(awaitTask(HostPaths::load(store)), std::nullopt);
}

} // namespace
