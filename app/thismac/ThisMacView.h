#pragma once

#include "host/store/HostState.h"

#include <QObject>
#include <QString>
#include <optional>
#include <qcorotask.h>

class ThisMac;

// What the "This Computer" window shows and does, over the one controller: which face and sign-in
// step is on screen, the typed server address, the grant question and the forget confirmation.
// It holds no step of its own; the face follows the controller. The asynchronous operations are
// returned as tasks for the window to start on their own.
class ThisMacView : public QObject
{
    Q_OBJECT

public:
    enum class Face
    {
        signedOut,
        starting,
        code,
        acceptance,
        hosting,
        // The saved sign-in cannot be read now (a locked keyring): no new sign-in is offered.
        unreadable
    };

    // A grant about to be turned on: the folder as it was when the switch was turned.
    struct Consent
    {
        HostState::Folder folder;
        bool tavro = false;

        bool operator==(const Consent&) const = default;
    };

    // Where "Server" starts.
    static QString defaultServer();

    explicit ThisMacView(ThisMac& mac, QObject* parent = nullptr);

    ThisMac& mac() const { return m_mac; }
    // A sign-in in progress comes first, then hosting, then a sign-in that cannot be read now,
    // then the signed-out form.
    Face face() const;
    // Why the saved sign-in cannot be read, while it cannot.
    QString unreadable() const;

    const QString& server() const { return m_server; }
    void setServer(const QString& server) { m_server = server; }
    // "Sign in": the text as typed; the controller trims and checks it.
    void signIn();
    void openPageAgain();
    // "Cancel" on the code step and "Decline" on the acceptance step.
    QCoro::Task<void> decline();
    QCoro::Task<void> accept();
    // While Vudi confirms an acceptance, neither answer can be given again.
    bool canAnswer() const;
    // The sign-in's code, its approving account and device name; empty without one.
    QString userVoda() const;
    // The approval page's address while no browser could open it, else empty; the code step's
    // line below the code says which.
    QString unopenedPage() const;
    QString codeHint() const;
    QString approvedBy() const;
    QString acceptLabel() const;
    QString deviceName() const;
    void setDeviceName(const QString& name);

    // The alert's "OK", or any other way of closing it.
    void dismissError();

    void setStartsAtLogin(bool on);
    QCoro::Task<void> signOut();
    QCoro::Task<void> addFolder();
    // A grant switch the person turned: on asks first, off acts at once. Tavro delegation does
    // nothing while the folder has no App control.
    QCoro::Task<void> turnAppControl(const HostState::Folder& folder, bool on);
    QCoro::Task<void> turnTavroDelegation(const HostState::Folder& folder, bool on);
    static bool canTurnTavroDelegation(const HostState::Folder& folder)
    {
        return folder.appControl;
    }

    const std::optional<Consent>& consent() const { return m_consent; }
    QString consentTitle() const;
    QString consentMessage() const;
    // "Turn on" grants what the question asked; closing the question in any way clears it.
    QCoro::Task<void> turnOn();
    void closeConsent();

    const std::optional<HostState::Folder>& forgetting() const { return m_forgetting; }
    void askToForget(const HostState::Folder& folder);
    QString forgetTitle() const;
    QString forgetMessage() const;
    // "Stop its work and forget it"; closing the dialog in any way clears it.
    QCoro::Task<void> forget();
    void closeForget();

    // "Stop all work": enabled while a session is busy; asks the running host directly.
    bool canStopAll() const;
    void stopAll();

Q_SIGNALS:
    // The controller changed something the window shows.
    void changed();
    void errorChanged();
    void consentChanged();
    void forgettingChanged();

private:
    QCoro::Task<void> grant(HostState::Folder folder, std::optional<bool> app,
                            std::optional<bool> tavro);
    void setConsent(std::optional<Consent> consent);
    void setForgetting(std::optional<HostState::Folder> folder);

    ThisMac& m_mac;
    QString m_server = defaultServer();
    std::optional<Consent> m_consent;
    std::optional<HostState::Folder> m_forgetting;
};
