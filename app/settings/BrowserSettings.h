#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/settings/SettingsRequest.h"

#include <QObject>
#include <qcorotask.h>

// The "Browser storage" page: whether new private chats keep Chrome logins and whether new
// projects share them. Both are flags of the account, read from it each time and each saved
// at once through the account save.
class BrowserSettings : public QObject
{
    Q_OBJECT

public:
    struct Toggle
    {
        QString key;
        QString title;
        QString note;
    };

    explicit BrowserSettings(SettingsRequest context, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    static const QList<Toggle>& toggles();
    bool value(const QString& key) const;
    // Sends only this key.
    QCoro::Task<void> set(QString key, bool on);

Q_SIGNALS:
    void changed();

private:
    SettingsRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
};
