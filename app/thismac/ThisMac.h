#pragma once

#include "app/thismac/ThisMacServices.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"
#include "host/HostError.h"
#include "host/link/Grant.h"
#include "host/store/HostState.h"
#include "host/voda/VodaHostStatus.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

class HostThread;
class VodaHost;
class VudiLink;

// The application's side of the local host, one for the whole process, kept by the application
// object: at launch it loads the host's saved sign-in and, when this computer accepted remote
// work, builds and starts the host on its own thread; it mirrors the host's status, signs this
// computer in and out as a device, registers folders with their grants and keeps start at
// login. It never waits on the host's thread; every exchange with Vudi goes through the device
// link and the host. Lives on the GUI thread; `state`, `status`, `startsAtLogin`, `unreadable`
// and `error` notify only when their value changes, `signIn` on every assignment.
class ThisMac : public QObject
{
    Q_OBJECT

public:
    // A device sign-in in progress: its link, Vudi's codes once received, the approving account
    // once redeemed, the device name the person may edit before accepting, and the approval
    // page's address while no browser could open it.
    struct SignIn
    {
        std::shared_ptr<VudiLink> link;
        std::optional<Grant> grant;
        std::optional<HostState::Account> account;
        QString name;
        QString unopenedPage{};
    };

    // How long a shutdown waits for the host's agents and channel to end.
    static constexpr std::chrono::seconds shutdownTimeout{10};

    explicit ThisMac(ThisMacServices services, QObject* parent = nullptr);
    ~ThisMac() override;

    // The launch: loads the saved state, takes the host home's lock, withdraws a pending
    // sign-in and, for an accepted sign-in, starts hosting (a sign-in never accepted is
    // withdrawn instead). Ends when those have; call once. A sign-in in a locked keyring is
    // said in `unreadable`, and the rest of the launch runs once the keyring is unlocked.
    QCoro::Task<void> start();

    const std::optional<HostState>& state() const { return m_state; }
    const VodaHostStatus& status() const { return m_status; }
    bool startsAtLogin() const { return m_startsAtLogin; }
    const std::optional<SignIn>& signIn() const { return m_signIn; }
    const std::optional<QString>& error() const { return m_error; }
    // Why the saved sign-in cannot be read now (a locked keyring, another refusal); while set,
    // the window says so in place of a new sign-in, which would leave the saved device behind.
    std::optional<QString> unreadable() const;
    // The alert's "OK" clears it.
    void setError(std::optional<QString> error);
    // The running host; null while nothing is hosted.
    HostThread* host() const { return m_host.get(); }

    // Signed in and accepted on this computer.
    bool accepted() const;
    // Sessions whose agent is in a turn, and sessions with work running or waiting.
    int running() const;
    int busy() const;
    // "Stop all work": offered while a session is busy; stops every session of the host.
    bool canStopAll() const { return busy() > 0; }
    void stopAll();

    // Stops the running host within shutdownTimeout; the host is dropped either way.
    QCoro::Task<void> shutdown();
    // Waits for the host's queued saves of folder changes; the last one's failure.
    QCoro::Task<std::optional<QString>> flush();
    // Turns start at login on or off, then shows what the desktop holds.
    void setStartsAtLogin(bool on);

    // Device sign-in (the sign-in task runs on its own; a newer one replaces it).
    void begin(const QString& server);
    void openSignInPage();
    // "Device name" edits the sign-in's name in place, while a sign-in exists.
    void setSignInName(const QString& name);
    QCoro::Task<void> accept();
    // Vudi is confirming an acceptance; a second one is ignored meanwhile.
    bool accepting() const { return m_accepting; }
    QCoro::Task<void> decline();
    QCoro::Task<void> signOut();

    // Folders and grants; each does nothing while no host runs.
    QCoro::Task<void> addFolder();
    QCoro::Task<void> set(HostState::Folder folder, std::optional<bool> app,
                          std::optional<bool> tavro);
    QCoro::Task<void> forget(HostState::Folder folder);

Q_SIGNALS:
    void stateChanged();
    void statusChanged();
    void startsAtLoginChanged();
    void signInChanged();
    void acceptingChanged();
    void unreadableChanged();
    void errorChanged();

private:
    // The saved state, or nothing; a sign-in the keyring cannot give now sets `unreadable`
    // instead of reading as signed out, and a locked keyring is then waited for.
    QCoro::Task<std::optional<HostState>> loadSaved();
    // The pending sign-in's withdrawal and the launch decision, both at once.
    QCoro::Task<void> resume(std::optional<HostState> saved);
    QCoro::Task<void> resumeOnceUnlocked(Cancellation cancellation);
    QCoro::Task<void> launch(HostState saved);
    QCoro::Task<void> withdrawPending();
    QCoro::Task<void> run(std::unique_ptr<VudiLink> link);
    QCoro::Task<void> signInTask(QString server, Cancellation cancellation);
    // Opens the sign-in's approval page and notes whether a browser took it, without telling;
    // true when that changed what the sign-in shows.
    bool openPage();
    // A link for this thread, saving every change unless told not to, and closed when this
    // controller goes; or one for the host's thread, which the host ends with its thread.
    std::unique_ptr<VudiLink> makeLink(const HostState& state, bool saves = true) const;
    std::unique_ptr<VudiLink> makeHostLink(const HostState& state) const;
    // The host's link state, read on its thread; nothing without a host or when the read fails.
    QCoro::Task<std::optional<HostState>> readHostState();
    // Shows the host's link state; nothing changes once the host is gone.
    QCoro::Task<void> refreshState();
    QCoro::Task<void> reloadState();
    // Runs `work` on the host's thread and then shows the host's state; a failure that
    // `alerts` accepts becomes the error line. Only while a host runs.
    QCoro::Task<void> changeFolders(std::function<QCoro::Task<void>(VodaHost&)> work,
                                    std::function<bool(const std::exception&)> alerts);
    void take(HostThread* from, const VodaHostStatus& status);
    void retire(std::unique_ptr<HostThread> host);
    // Whether `link` still belongs to the sign-in on screen.
    bool current(const std::shared_ptr<VudiLink>& link) const;

    void setState(std::optional<HostState> state);
    void setStatus(VodaHostStatus status);
    void setStartsAtLoginShown(bool on);
    void setSignIn(std::optional<SignIn> signIn);
    void setAccepting(bool accepting);
    void setUnreadable(std::optional<HostError> unreadable);

    ThisMacServices m_services;
    std::optional<HostState> m_state;
    VodaHostStatus m_status;
    bool m_startsAtLogin = false;
    std::optional<SignIn> m_signIn;
    bool m_accepting = false;
    std::optional<QString> m_error;
    std::unique_ptr<HostThread> m_host;
    // The running sign-in task's cancellation.
    Cancellation m_pending;
    // Fired when this controller goes: a task may still hold a link it made, and the services
    // (the secret store, the clock) may go right after this controller.
    Cancellation m_closing;
    // A host is being built; a second build would run two hosts on one home.
    bool m_building = false;
    std::optional<HostError> m_unreadable;
    // Waits for a locked keyring, then resumes the launch.
    TaskSlot m_unlocking{QStringLiteral("Waiting for the keyring")};
};
