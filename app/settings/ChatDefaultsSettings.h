#pragma once

#include "app/kit/ScreenActivity.h"
#include "app/settings/ModelChoices.h"
#include "app/settings/SettingsRequest.h"

#include <QJsonObject>
#include <QObject>
#include <qcorotask.h>

// The "Chat defaults" page: the account's starting choices for new chats, how visuals appear
// and the schedules' time zone. It keeps no copy: every value is read from the account, and
// each control writes its one change at once through the account save.
class ChatDefaultsSettings : public QObject
{
    Q_OBJECT

public:
    explicit ChatDefaultsSettings(SettingsRequest context, QObject* parent = nullptr);

    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }
    const std::optional<QString>& done() const { return m_activity.done(); }

    QString mode() const;
    QString harness() const;
    QString model() const;
    // The account's level, or the default model's first.
    QString thinking() const;
    QString visuals() const;
    // The Rurur rows show only when the account holds "defaultRurur".
    bool showsRurur() const;
    bool rurur() const;
    qint64 helpers() const;
    // The account's zone, or "Not set".
    QString timeZone() const;
    // "Use " and the device's zone, while the account's zone differs from it.
    std::optional<QString> useDeviceZone() const;

    // The models the "Default model" picker offers: without Pi, no Pi-only ones.
    QList<Record> choices() const;
    QList<ModelChoices::Choice> modelChoices() const;
    QStringList levels() const;

    QCoro::Task<void> setMode(QString mode);
    // "dsh" also moves a Pi-only default model to the first model that is not.
    QCoro::Task<void> setHarness(QString harness);
    // A model the workspace does not list is not saved; a level it does not offer is replaced
    // by its last.
    QCoro::Task<void> setModel(QString model);
    QCoro::Task<void> setThinking(QString thinking);
    QCoro::Task<void> setVisuals(QString visuals);
    QCoro::Task<void> setRurur(bool rurur);
    QCoro::Task<void> setHelpers(qint64 helpers);
    QCoro::Task<void> saveDeviceZone();

    QCoro::Task<void> save(QJsonObject changes);

Q_SIGNALS:
    void changed();

private:
    Record account() const { return m_context.account(); }

    SettingsRequest m_context;
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
};
