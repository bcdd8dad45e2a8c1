#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/settings/SettingsRequest.h"

#include <QObject>
#include <qcorotask.h>

// The "Profile and usage" page: the display name, a password change, and this month's premium
// model use with the verified models switch. Saves go through the account save, so the
// account is replaced as soon as a change succeeds.
class ProfileSettings : public QObject
{
    Q_OBJECT

public:
    explicit ProfileSettings(SettingsRequest context, QObject* parent = nullptr);

    const SettingsRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    // Refills the name from the account and reloads the premium use, as each time the page is
    // shown.
    void show();
    QCoro::Task<void> load();

    const QString& name() const { return m_name; }
    void setName(const QString& name);
    const QString& current() const { return m_current; }
    void setCurrent(const QString& current);
    const QString& password() const { return m_password; }
    void setPassword(const QString& password);
    const QString& confirm() const { return m_confirm; }
    void setConfirm(const QString& confirm);
    bool signOutDevices() const { return m_signOutDevices; }
    void setSignOutDevices(bool signOutDevices);

    QString email() const;
    bool canSaveName() const;
    bool canChangePassword() const;
    // Only when Voda is on for the account or it has a Voda device.
    bool showsSignOut() const;

    const Record& premium() const { return m_premium; }
    bool showsPremium() const;
    // "<used> of <limit> · resets <date>".
    QString premiumUse() const;
    // The models that are not available, each as (title, reason).
    QList<std::pair<QString, QString>> unavailableModels() const;
    bool showsVerified() const;

    QCoro::Task<void> saveName();
    QCoro::Task<void> changePassword();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> fetch(int number);

    SettingsRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    QString m_name;
    QString m_current;
    QString m_password;
    QString m_confirm;
    bool m_signOutDevices = true;
    Record m_premium;
    int m_loads = 0;
};
