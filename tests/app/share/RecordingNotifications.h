#pragma once

#include "client/api/VudiError.h"
#include "client/stores/UserNotifications.h"

#include <QList>
#include <QStringList>
#include <functional>

// The notification centre as the app tests see it: records what was added and taken back, and
// answers the permission question as the test says. The D-Bus centre itself is tested on a
// private bus (tests/desktop).
class RecordingNotifications final : public UserNotifications
{
public:
    struct Added
    {
        QString id;
        QString title;
        QString body;
        QVariantMap userInfo;
    };

    QCoro::Task<bool> requestAuthorization() override
    {
        ++asked;
        if (onAsk)
            onAsk();
        co_return granted;
    }

    QCoro::Task<void> add(QString id, QString title, QString body, QVariantMap userInfo) override
    {
        if (onAdd)
            onAdd(id);
        if (refuseAdd)
            throw VudiError(QStringLiteral("refused"));
        shown.removeAll(id);
        shown.append(id);
        added.append(Added{id, title, body, userInfo});
        co_return;
    }

    void remove(const QString& id) override
    {
        removed.append(id);
        shown.removeAll(id);
    }

    void removeAll() override
    {
        ++removedAll;
        shown.clear();
    }

    void tap(const QVariantMap& userInfo, const QString& activationToken = {})
    {
        Q_EMIT tapped(userInfo, activationToken);
    }

    bool granted = true;
    bool refuseAdd = false;
    // Runs while the permission question is open / as a notification is being added.
    std::function<void()> onAsk;
    std::function<void(const QString&)> onAdd;
    int asked = 0;
    int removedAll = 0;
    QList<Added> added;
    QStringList removed;
    QStringList shown;
};
