#pragma once

#include "app/account/AccountServices.h"
#include "client/async/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

struct Credentials;
class Origin;
class Record;
class VudiAPI;
class Workspace;

// The session behind the main window: restores the saved sign-in at launch, signs in or
// registers from the sign-in form, builds the workspace of the signed-in person and ends the
// session on sign-out or expiry. The window shows, in this order: the workspace when there is
// one, the offline demo, the connecting view while loading, the retry state while stalled,
// else the sign-in form with its message. Lives on the GUI thread; a setter given the value
// already held notifies nothing.
class Account : public QObject
{
    Q_OBJECT

public:
    explicit Account(AccountServices services, QObject* parent = nullptr);
    ~Account() override;

    // The server address the sign-in form starts with.
    static QString defaultAddress();

    // The signed-in account's state; null when nobody is signed in. Owned by the account.
    Workspace* workspace() const { return m_workspace; }
    bool demo() const { return m_demo; }
    void setDemo(bool demo);
    // A restore or a sign-in is running; true from creation until the launch restore ends.
    bool loading() const { return m_loading; }
    // The line under the sign-in form: the last sign-in's failure or the end-of-session notice.
    const std::optional<QString>& message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    // Why the restore of the saved sign-in stopped; while set, the retry state shows.
    const std::optional<QString>& stalled() const { return m_stalled; }
    void setStalled(std::optional<QString> stalled);
    // The sign-in form's server address; a restore puts the saved origin here.
    const QString& address() const { return m_address; }
    void setAddress(QString address);

    // Restores the saved sign-in: once at launch (`again` false), and from the retry state
    // (`again` true), never while a restore or sign-in runs, never while signed in. `unlock` says
    // whether a locked keyring may ask the person to unlock it; while it stays locked the retry
    // state shows, with the saved sign-in's server address.
    QCoro::Task<void> restore(bool again, SecretStore::Unlock unlock = SecretStore::Unlock::ask);
    // Signs in, or creates an account when `registering` holds the person's name, on the
    // server of `address`; a failure goes to `message`. Never throws.
    QCoro::Task<void> signIn(QString email, QString password,
                             std::optional<QString> registering = std::nullopt);
    // Ends the session: the workspace is retired at once and the saved sign-in deleted. An
    // expiry contacts no server and says so in `message`; an explicit sign-out tells the server
    // afterwards. Ends once the server answered (or, on expiry, the sign-in is deleted).
    QCoro::Task<void> logout(bool expired);

Q_SIGNALS:
    void workspaceChanged();
    void demoChanged();
    void loadingChanged();
    void messageChanged();
    void stalledChanged();
    void addressChanged();

private:
    void setWorkspace(Workspace* workspace);
    void setLoading(bool loading);
    // The session's own client: no limit beyond the client's request time-out.
    std::shared_ptr<VudiAPI> sessionClient(const Origin& origin, const QString& token) const;
    // Builds and shows the workspace of a session; throws VudiError without a user id.
    void activate(std::shared_ptr<VudiAPI> api, const Record& answer,
                  const Credentials& credentials);
    void storeDraftsInVault(Workspace& workspace);

    AccountServices m_services;
    QPointer<Workspace> m_workspace;
    bool m_demo = false;
    bool m_loading = true;
    std::optional<QString> m_message;
    std::optional<QString> m_stalled;
    QString m_address;
    // The sign-in answer's "logoutReceipt", sent back at sign-out.
    QString m_receipt;
    bool m_attempted = false;
    // Cancelled when the account goes away, which ends its sign-in requests.
    Cancellation m_ended;
};
