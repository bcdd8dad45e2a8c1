#pragma once

#include "app/account/AccountServices.h"
#include "client/async/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcorotask.h>

class Account;
class RecoveryView;
class SharedItems;

// The root of the main window: owns the account session and decides what the window shows,
// holds the sign-in and registration form, asks the server whether accounts may be created,
// opens account recovery and receives the links and files opened with the application. Lives on
// the GUI thread; a setter given the value already held notifies nothing.
class AccountView : public QObject
{
    Q_OBJECT

public:
    // What the window shows, decided in this order.
    enum class Screen
    {
        workspace,
        demo,
        loading,
        retry,
        form
    };

    explicit AccountView(AccountServices services, QObject* parent = nullptr);
    ~AccountView() override;

    Account& session() const { return *m_session; }
    Screen screen() const;

    // The form.
    const QString& email() const { return m_email; }
    void setEmail(const QString& email);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    const QString& name() const { return m_name; }
    void setName(const QString& name);
    // The server-address section is expanded.
    bool custom() const { return m_custom; }
    void setCustom(bool custom);
    // The session's address; changing it leaves account creation and clears the password.
    const QString& address() const;
    void setAddress(const QString& address);
    bool checking() const { return m_checking; }
    bool registering() const { return m_registering; }

    // The main button: an e-mail and a password, and for a new account a name and a password
    // of at least 10 characters.
    bool canSubmit() const;
    // Return in the password field and the main button. The password field is cleared at once;
    // the sign-in's failure goes to the session's message.
    QCoro::Task<void> signIn();
    // "Create account": asks the server whether registration is open. An answer for an address
    // that has changed meanwhile is dropped. Never throws.
    QCoro::Task<void> checkRegistration();
    // "Use an existing account".
    void useExistingAccount();
    // "Explore offline demo" and "Leave offline demo".
    void setDemo(bool demo);

    // The retry state's buttons.
    QCoro::Task<void> retry();
    void signInAgain();

    // The "Account recovery" sheet while open, made afresh from the form's address and e-mail
    // each time it opens; owned by this view.
    RecoveryView* recovery() const;
    void setRecovery(bool open);

    // The last link in the application's own scheme, until the main window takes it.
    const std::optional<QUrl>& incoming() const { return m_incoming; }
    std::optional<QUrl> takeIncoming();
    // A URL opened with the application: a "velquarin-code" link (in any letter case) becomes
    // `incoming`, a file goes to the shared-items receiver, anything else is ignored.
    void open(const QUrl& url);

    // The launch restore of the saved sign-in.
    QCoro::Task<void> start();
    // The application came to the front or left it; coming to the front in the retry state
    // retries once.
    QCoro::Task<void> setActive(bool active);
    // The main window's sign-out: ends the session without expiry.
    QCoro::Task<void> signOut();

Q_SIGNALS:
    // Also when one workspace replaces another.
    void screenChanged();
    void emailChanged();
    void passwordChanged();
    void nameChanged();
    void customChanged();
    void checkingChanged();
    void registeringChanged();
    void recoveryChanged();
    void incomingChanged();

private:
    void sessionChanged();
    void addressChanged();
    void setChecking(bool checking);
    void setRegistering(bool registering);

    Account* m_session;
    SharedItems& m_sharedItems;
    SessionConfiguration m_network;
    Screen m_screen;
    // Which workspace the last screenChanged() was about; compared, never followed.
    const void* m_shownWorkspace = nullptr;
    QString m_email;
    QString m_password;
    bool m_checking = false;
    bool m_registering = false;
    QString m_name;
    QPointer<RecoveryView> m_recovery;
    std::optional<QUrl> m_incoming;
    bool m_custom = false;
    bool m_active = false;
    // Cancelled when the view goes away, which ends its registration check.
    Cancellation m_ended;
};
