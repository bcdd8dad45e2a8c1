#pragma once

#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"
#include "app/settings/SettingsRequest.h"

#include <QObject>
#include <optional>
#include <qcorotask.h>

// The "Email notifications" page: whether the server e-mails the person about agent activity,
// about which kinds, and with titles or without. One switch changes at a time, and the
// server's answer becomes the settings shown, so no reload follows.
class EmailSettings : public QObject
{
    Q_OBJECT

public:
    struct Category
    {
        QString key;
        QString title;
        QString detail;
    };

    explicit EmailSettings(SettingsRequest context, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    static const QList<Category>& categories();

    const std::optional<Record>& prefs() const { return m_prefs; }
    bool flag(const QString& key) const;
    // On while activity e-mails are on or wait for the address's confirmation.
    bool activityOn() const;
    // The kinds and titles can change only once e-mails are set up and the address confirmed.
    bool detailsEnabled() const;
    bool showsConfirmAddress() const;
    // "Sent to <address>. Password recovery …".
    QString footer() const;

    void reload();
    QCoro::Task<void> load();
    // Nothing happens before the settings are loaded.
    QCoro::Task<void> set(QString key, bool value, QString doneText);
    QCoro::Task<void> setActivity(bool on);
    QCoro::Task<void> confirmAddress();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> send(Record prefs, QString key, bool value);

    SettingsRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    std::optional<Record> m_prefs;
    NewestLoad m_loads;
};
