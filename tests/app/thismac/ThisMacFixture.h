#pragma once

#include "app/thismac/ThisMac.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"
#include "host/store/HostStateJson.h"
#include "host/store/Keychain.h"
#include "host/voda/HostThread.h"
#include "host/voda/VodaHost.h"
#include "platform/XdgAutostart.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/voda/RecordingSession.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/FakeVudiDevice.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gmock/gmock.h>
#include <memory>
#include <ostream>

// The folder the person picks, or a cancel; it counts how often it was asked.
class FakeFolderChooser final : public FolderChooser
{
public:
    QCoro::Task<std::optional<QString>> chooseFolder() override
    {
        ++asked;
        co_return std::optional<QString>(next);
    }

    std::optional<QString> next;
    int asked = 0;
};

// Keeps the pages it was asked to open; with `opens` false, as a desktop without a browser, it
// reports that none opened.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return opens;
    }

    QList<QUrl> opened;
    bool opens = true;
};

// Counts the emissions of one signal while it lives.
class SignalCount
{
public:
    template <typename Sender, typename Signal> SignalCount(Sender* sender, Signal signal)
    {
        m_connection = QObject::connect(sender, signal, [this] { ++m_count; });
    }
    ~SignalCount() { QObject::disconnect(m_connection); }
    SignalCount(const SignalCount&) = delete;
    SignalCount& operator=(const SignalCount&) = delete;

    int size() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

inline void PrintTo(const VodaHostStatus& status, std::ostream* out)
{
    *out << qPrintable(status.connection) << ", " << status.sessions.size() << " sessions, "
         << status.folders.size() << " folders";
}

// The ThisMac controller over the real host library, against the fake Vudi server's device
// routes and channel, with a host home, a configuration folder and secrets of the test's own.
// The sign-in's polling and the shutdown's time-out run in virtual time.
class ThisMacFixture : public testing::Test
{
public:
    // The device's sign-in as the fake server issued it, accepted at `confirmedAt` when given.
    static HostState deviceSignIn(const FakeVudi& server, std::optional<QDateTime> confirmedAt)
    {
        HostState state(server.originText(), InstallationKey());
        state.deviceId = FakeVudiDevice::deviceId();
        state.deviceName = FakeVudiDevice::deviceName();
        state.account = {QStringLiteral("account-1"), FakeVudiDevice::email(),
                         QStringLiteral("Ana")};
        state.accessToken = QStringLiteral("access-0");
        state.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(900);
        state.refreshToken = QStringLiteral("refresh-0");
        state.confirmedAt = std::move(confirmedAt);
        return state;
    }

protected:
    ThisMacServices services()
    {
        return ThisMacServices{.secrets = store,
                               .clock = clock,
                               .tls = vudi.clientTls(),
                               .sessions = recordingSessions(),
                               .loginItem = autostart,
                               .folderChooser = chooser,
                               .urlOpener = opener};
    }

    // Sessions without an agent, as the host restores or starts them; `flags` sets each one up.
    Session::Factory recordingSessions()
    {
        return [this](SessionHost&, SessionMeta meta, bool) -> std::shared_ptr<Session> {
            auto session = std::make_shared<RecordingSession>(std::move(meta));
            if (flags)
                flags(*session);
            return session;
        };
    }

    // Makes the controller and runs its launch to the end.
    void launch()
    {
        mac = std::make_unique<ThisMac>(services());
        awaitTask(mac->start());
    }

    // Begins a device sign-in and waits until the code is shown.
    void beginUntilCode(const QString& server)
    {
        mac->begin(server);
        ASSERT_TRUE(mac->signIn().has_value());
        ASSERT_TRUE(waitUntil([&] { return !mac->signIn() || mac->signIn()->grant; }))
            << "no grant";
        ASSERT_TRUE(mac->signIn().has_value()) << mac->error().value_or(QString()).toStdString();
    }

    // Lets the polls run until the person approved in the browser.
    void approveUntilAccount()
    {
        device.approve();
        for (int i = 0; i < 20 && mac->signIn() && !mac->signIn()->account; ++i) {
            const int polls = device.polls();
            clock.advance(std::chrono::seconds(5));
            waitUntil([&] { return device.polls() > polls || !mac->signIn(); }, 2000);
            waitUntil([&] { return !mac->signIn() || mac->signIn()->account.has_value(); }, 200);
        }
        ASSERT_TRUE(mac->signIn() && mac->signIn()->account)
            << mac->error().value_or(QString()).toStdString();
    }

    // The device's sign-in as Vudi issued it, accepted here unless `confirmed` is false.
    HostState signedIn(bool confirmed = true) const
    {
        return deviceSignIn(vudi, confirmed ? std::optional(clock.wallTime()) : std::nullopt);
    }

    // Stores the state as the host saves it, without taking the home's lock.
    void save(HostState state, bool pending = false)
    {
        const QString slot = pending ? QStringLiteral("#pending") : QString();
        awaitTask(Keychain::write(store,
                                  {state.server, state.deviceId, state.installationKey,
                                   state.accessToken, state.refreshToken},
                                  slot));
        state.installationKey.clear();
        state.accessToken.clear();
        state.refreshToken.clear();
        HostPaths::directory(home.path());
        HostPaths::write(
            HostStateJson::encode(state),
            home.file(pending ? QStringLiteral("host-pending.json") : QStringLiteral("host.json")));
    }

    std::optional<HostState> saved() { return awaitTask(HostPaths::load(store)); }

    // A session folder of this sign-in as an earlier run left it.
    void storeSession(const QString& chatId)
    {
        SessionMeta meta;
        meta.format = 1;
        meta.chatId = chatId;
        meta.workspaceId = QStringLiteral("ws-1");
        meta.cwd = home.root();
        meta.mode = QStringLiteral("direct");
        meta.server = vudi.originText();
        meta.deviceId = FakeVudiDevice::deviceId();
        const QString folder = home.file(QStringLiteral("sessions/") + chatId);
        QDir().mkpath(folder);
        HostPaths::write(meta.encode(), folder + QStringLiteral("/meta.json"));
    }

    // Hosting with the channel online.
    void host()
    {
        save(signedIn());
        launch();
        ASSERT_NE(mac->host(), nullptr) << mac->error().value_or(QString()).toStdString();
        ASSERT_TRUE(waitUntil([&] { return mac->status().online; }));
    }

    // A real folder outside the host home.
    QString makeFolder(const QString& name) const
    {
        const QString path = scratch.path() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return QDir(path).canonicalPath();
    }

    // Requests that reached a path, with this method.
    QList<FakeRequest> sent(const QByteArray& method, QAnyStringView path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest& request : vudi.requestsTo(path))
            if (request.method == method)
                found.append(request);
        return found;
    }

    ScopedHostHome home;
    QTemporaryDir scratch;
    FakeVudi vudi;
    FakeVudiDevice device{vudi};
    MemorySecretStore store;
    // Near the real time: tokens issued in virtual time are then used by the host in real time.
    ManualClock clock{QDateTime::currentDateTimeUtc()};
    QTemporaryDir config;
    XdgAutostart autostart{config.path()};
    FakeFolderChooser chooser;
    RecordingUrlOpener opener;
    std::function<void(RecordingSession&)> flags;
    std::unique_ptr<ThisMac> mac;
};
