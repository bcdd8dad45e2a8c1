#pragma once

#include "host/HostError.h"
#include "host/channel/Channel.h"
#include "host/gateway/RemoteCalls.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/Session.h"
#include "host/session/SessionHost.h"
#include "host/store/HostState.h"
#include "host/voda/CommandChunks.h"
#include "host/voda/Latch.h"
#include "host/voda/VodaHostStatus.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <variant>

class Clock;
class FolderHost;
class Gateway;
struct PreparedFolder;
class RegisteredFolders;
class VudiLink;
struct SessionStart;

// The one object through which this computer hosts Voda work: it owns the device channel, the
// loopback gateway, one session per chat and the registered folders with their grants, dispatches
// Vudi's frames and remote calls, and publishes its status. It lives on the host's thread (see
// HostThread) and every member is used there only; the link must live on that thread too.
class VodaHost : public QObject, public SessionHost, public RemoteCalls
{
    Q_OBJECT

public:
    using Status = VodaHostStatus;
    using SessionStatus = VodaHostSessionStatus;
    using FolderStatus = VodaHostFolderStatus;
    // Installs the agent runtime for a host home.
    using Installer = std::function<QCoro::Task<PiRuntime>(QString home)>;

    // What a session start answers: the call's result, or why it failed.
    using StartOutcome = std::variant<QJsonObject, HostError>;
    using StartReply = std::function<void(const StartOutcome&)>;

    static constexpr std::chrono::seconds shutdownTimeout{10};

    // What the host offers Vudi in its hello, in this order.
    static const QStringList& capabilities();

    // Builds the host of an accepted sign-in: takes the home's lock, opens the gateway, prepares
    // the channel without connecting it, restores the saved sessions and applies the grants.
    // Throws HostError "not_accepted" (before anything else happens), the lock's errors and the
    // gateway's. The link, the clock and what the factory makes must outlive nothing of the host.
    VodaHost(VudiLink& link, QString version, Session::Factory factory,
             Clock& clock = Clock::system(), Channel::Draw draw = Channel::uniform(),
             QObject* parent = nullptr);
    ~VodaHost() override;

    // How the agent runtime gets installed; PiRuntime::ensure unless replaced.
    Installer installer;

    // Connects the channel unless it already runs; `stop` leaves it stopped with "Stopped".
    void start();
    void stop();
    // Asks every session to stop, as the host.
    void stopAll();
    // Stops hosting: new work is refused from now on, every session shuts down and the channel
    // and the gateway close. True when every session confirmed its agent gone within `timeout`.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds timeout);

    Status snapshot() const;

    // One frame from Vudi that the channel does not take itself.
    void handle(const QJsonObject& frame);
    // The first registered folder with this id.
    std::optional<HostState::Folder> folder(const QString& id) const;
    // Applies pending withdrawals to the folders and stops the busy sessions whose folder no
    // longer allows their work.
    void enforce();
    // Takes the stored folders as the host's folder list, then enforce().
    void publishFolders();
    // Stops the work of a forgotten folder: its sessions stop, their launches are abandoned and
    // their agents end.
    void stopWork(const QString& folderId);
    // Registration, grants, forget, sync and flush of the folders.
    RegisteredFolders& registered() { return *m_registered; }

    // Sets a session folder aside under <home>/"quarantine"; whether it moved.
    bool quarantine(const QString& entry);

    const std::map<QString, std::shared_ptr<Session>>& sessions() const { return m_sessions; }
    bool closing() const { return m_closing; }
    Channel& channel() { return *m_channel; }
    // Absent after shutdown.
    Gateway* gateway() { return m_gateway.get(); }
    const QList<HostState::Folder>& folders() const { return m_folders; }
    std::optional<QString> lastError() const { return m_lastError; }

    // SessionHost
    void send(const QJsonObject& frame) override;
    void sendEncoded(QByteArray text) override;
    bool replicates() const override;
    void refuse(const std::optional<QString>& ref, const QString& code,
                const QString& message) override;
    std::optional<HostError> allowed(const QString& folderId, bool tavro) const override;
    void publish() override;
    QString home() const override { return m_home; }
    Clock& clock() override { return m_clock; }
    void enterKeys(Session& session, const QString& modelKey, const QString& internalKey) override;
    void unregister(Session& session) override;
    std::optional<quint16> gatewayPort() const override;
    VudiLink& link() override { return m_link; }
    QCoro::Task<PiRuntime> runtime() override;
    QCoro::Task<QString> extensionPath() override;
    QCoro::Task<void> syncFolders() override;

    // RemoteCalls: the channel is online.
    bool online() const override;

Q_SIGNALS:
    // The whole status after every change, emitted in the same step; construction's own changes
    // come before anyone can connect, so read snapshot() once after connecting.
    void changed(const VodaHostStatus& status);

private:
    struct Install
    {
        Latch done;
        std::optional<PiRuntime> runtime;
        std::exception_ptr error;
    };

    void restore(const QString& server, const QString& deviceId);
    void stateChanged(const ChannelState& state);
    void revoked();
    void teardown();
    static QCoro::Task<void> install(Installer installer, QString home,
                                     std::shared_ptr<Install> install);

    // Dispatch of the frames from Vudi.
    void unknownSession(const QJsonObject& frame);
    void applyController(Session& session, const QJsonObject& frame);
    void reconfigure(Session& session, const QJsonObject& frame);
    void resume(Session& session, const QJsonObject& frame);
    void vudiError(const QJsonObject& frame);

    // Remote calls and commands.
    void request(const QJsonObject& frame);
    void files(const QString& method, const QString& id, std::shared_ptr<Session> session,
               const QJsonObject& params, std::function<void(QJsonObject)> succeed,
               std::function<void(HostError)> fail);
    void command(const QJsonObject& frame);

    // Session starts: `reply` is called once, on the host's thread. Starts of one chat with the
    // same target share one outcome.
    struct Starting
    {
        QString target;
        QList<StartReply> replies;
    };
    void startSession(const QString& chatId, const QJsonObject& params, StartReply reply);
    static QCoro::Task<void> prepareStart(QPointer<VodaHost> host, SessionStart start);
    // Makes the started session; throws when it cannot be made.
    std::shared_ptr<Session> create(const SessionStart& start, const PreparedFolder& folder);
    // Holds the new session, answers its start and announces it.
    void open(const QString& chatId, std::shared_ptr<Session> session);
    void finishStart(const QString& chatId, const StartOutcome& outcome);

    bool sessionAllowed(const Session& session) const;
    Session* session(const QJsonObject& frame) const;

    VudiLink& m_link;
    const QString m_version;
    const QString m_home;
    Session::Factory m_factory;
    Clock& m_clock;

    std::unique_ptr<Channel> m_channel;
    std::unique_ptr<Gateway> m_gateway;
    std::map<QString, std::shared_ptr<Session>> m_sessions;
    CommandChunks m_commandChunks;
    std::map<QString, Starting> m_starting;
    QList<HostState::Folder> m_folders;
    std::unique_ptr<FolderHost> m_folderHost;
    std::unique_ptr<RegisteredFolders> m_registered;
    bool m_closing = false;
    std::shared_ptr<Install> m_installing;
    std::optional<QString> m_lastError;
};
