#pragma once

#include "client/stores/UserNotifications.h"
#include "platform/ShownNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <optional>

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus session. The
// service numbers notifications itself, so ours are mapped to its numbers, and the user info of
// each stays here until the service says the notification is closed. The numbers on screen are
// also noted in `record`, so that removeAll() withdraws what an earlier run left showing.
class NotificationCenter final : public UserNotifications
{
    Q_OBJECT

public:
    // On the session bus, joined at the first call to the service rather than at start-up.
    explicit NotificationCenter(QString record = ShownNotifications::standardPath(),
                                QObject* parent = nullptr);
    NotificationCenter(QDBusConnection bus, QString record, QObject* parent = nullptr);

    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<void> add(QString id, QString title, QString body, QVariantMap userInfo) override;
    void remove(const QString& id) override;
    void removeAll() override;

    static QString service();

private Q_SLOTS:
    void activationToken(uint number, const QString& token);
    void actionInvoked(uint number, const QString& action);
    void notificationClosed(uint number, uint reason);

private:
    void close(uint number);
    // The bus, listening to the service's signals from the first call on.
    QDBusConnection& bus();
    // Whether the service reads markup in a body, asked once.
    QCoro::Task<bool> readsMarkup();
    // The service as it runs now: the bus and the connection that owns its name. The bus's id
    // is asked once.
    QCoro::Task<std::optional<ShownNotifications::Server>> server();
    // Closes what an earlier run left showing, if the same service still shows it; a center
    // gone meanwhile closes nothing.
    QCoro::Task<void> withdraw(ShownNotifications::Shown earlier);

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    std::optional<bool> m_readsMarkup;
    // The bus's own id, once it answered.
    std::optional<QString> m_busId;
    ShownNotifications m_shown;
    QHash<QString, uint> m_numbers;
    QHash<uint, QVariantMap> m_userInfo;
    // Sent by the service just before the click it belongs to.
    QHash<uint, QString> m_tokens;
};
