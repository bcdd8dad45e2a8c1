#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/api/SessionConfiguration.h"
#include "client/async/Cancellation.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

// What the "Account recovery" sheet does: ask the server for a reset e-mail, or set a new
// password with the link from that e-mail. It works without a session, on throw-away clients
// of the sign-in form's server address, and changes nothing of the sign-in form or session.
class RecoveryView : public QObject
{
    Q_OBJECT

public:
    // `network` gives the TLS and time-outs of the requests; production uses the defaults.
    RecoveryView(QString address, QString email, SessionConfiguration network = {},
                 QObject* parent = nullptr);
    ~RecoveryView() override;

    const QString& address() const { return m_address; }

    // The form ignores input while a request runs.
    const QString& email() const { return m_email; }
    void setEmail(const QString& email);
    const QString& link() const { return m_link; }
    void setLink(const QString& link);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);

    bool busy() const { return m_activity.busy(); }
    // The last request's failure.
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    // The status line: the last request's failure or the server's answer; empty shows nothing.
    QString message() const;
    // A reset succeeded: only the address, the status line and "Done" remain.
    bool finished() const { return m_finished; }

    // "Request link": an e-mail was typed (blanks count; they are trimmed when sent).
    bool canRequestLink() const;
    // "Reset password": a link and a new password of at least 10 characters.
    bool canReset() const;

    // Requests a reset e-mail (`reset` false) or sets the new password (`reset` true). Does
    // nothing while busy or while its button would be disabled. Never throws: every failure
    // becomes the status line.
    QCoro::Task<void> submit(bool reset);

Q_SIGNALS:
    void emailChanged();
    void linkChanged();
    void passwordChanged();
    void busyChanged();
    void problemChanged();
    void messageChanged();
    void finishedChanged();

private:
    void storeEmail(const QString& email);
    void storeLink(const QString& link);
    void storePassword(const QString& password);
    QCoro::Task<void> send(bool reset);
    // A success replaces whatever the status line showed.
    void showStatus(const QString& status);
    void setFinished(bool finished);

    QString m_address;
    QString m_email;
    QString m_link;
    QString m_password;
    // A request while one runs is dropped; the status line stays up until the next outcome.
    ScreenActivity m_activity;
    bool m_finished = false;
    SessionConfiguration m_network;
    // Cancelled when the sheet goes away, which ends its request.
    Cancellation m_ended;
};
