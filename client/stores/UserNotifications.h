#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

// The desktop's notification centre as the application uses it: notifications shown at once
// under an identifier of ours, taken back by that identifier, and a tap that hands back the
// user info the notification was posted with.
class UserNotifications : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Alerts may be shown: the centre answers.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Shows the notification now, with the default sound, in place of one shown under the same
    // `id`. Throws when the centre does not take it.
    virtual QCoro::Task<void> add(QString id, QString title, QString body,
                                  QVariantMap userInfo) = 0;
    // Takes back the pending and the delivered notification with this id.
    virtual void remove(const QString& id) = 0;
    // Takes back every notification this application showed.
    virtual void removeAll() = 0;

Q_SIGNALS:
    // A notification was clicked (its default action). `activationToken` is the desktop's leave
    // for a window to take the focus in answer, empty where the centre gave none.
    void tapped(const QVariantMap& userInfo, const QString& activationToken);
};
