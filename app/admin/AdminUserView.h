#pragma once

#include "client/actions/AdminAction.h"
#include "client/api/Record.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The administrator's page of one person's account: name, e-mail, role and sign-in, a new
// password, signing out everywhere and deleting. Works on its own copy of the person, has the
// list reload after every action, and keeps administrators from demoting, disabling or
// deleting themselves.
class AdminUserView : public QObject
{
    Q_OBJECT

public:
    using Changed = std::function<QCoro::Task<void>()>;

    // What waits for confirmation.
    enum class Pending
    {
        signOut,
        deletion,
    };

    AdminUserView(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account, Record user,
                  Changed changed, QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }
    const Record& user() const { return m_user; }
    // The person's name, or the e-mail when there is none.
    QString title() const;
    // This is the signed-in administrator's own account.
    bool me() const;

    QString name;
    QString email;
    bool admin = false;
    bool enabled = true;
    QString password;

    // Copies the person into the fields; the password stays.
    void reset();
    // "Can sign in" was just switched off for a person who can sign in now.
    bool disablingNote() const;
    bool passwordReady() const;

    const std::optional<Pending>& confirm() const { return m_confirm; }
    void ask(Pending pending);
    void cancelConfirm();
    QString confirmTitle() const;
    QString confirmMessage() const;

    QCoro::Task<void> saveChanges();
    QCoro::Task<void> setPassword();
    // Runs what waited for confirmation, as it stood when the person confirmed.
    QCoro::Task<void> confirmed(Pending pending);

Q_SIGNALS:
    // The fields or the person changed.
    void changed();
    void confirmChanged();
    // The person is gone and the list reloaded: the page leaves itself.
    void deleted();

private:
    QCoro::Task<void> save(AdminAction action, QString done, std::optional<Pending> kind);

    AdminPage* m_page;
    std::shared_ptr<AdminAccount> m_account;
    Record m_user;
    Changed m_changed;
    std::optional<Pending> m_confirm;
};
