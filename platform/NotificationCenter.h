#pragma once

#include "client/stores/UserNotifications.h"

#include <QDBusConnection>
#include <QHash>
#include <optional>

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus session. The
// service numbers notifications itself, so ours are mapped to its numbers, and the user info of
// each stays here until the service says the notification is closed.
class NotificationCenter final : public UserNotifications
{
    Q_OBJECT

public:
    // On the session bus, joined at the first call to the service rather than at start-up.
    explicit NotificationCenter(QObject* parent = nullptr);
    explicit NotificationCenter(QDBusConnection bus, QObject* parent = nullptr);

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

    std::optional<QDBusConnection> m_bus;
    bool m_listening = false;
    std::optional<bool> m_readsMarkup;
    QHash<QString, uint> m_numbers;
    QHash<uint, QVariantMap> m_userInfo;
    // Sent by the service just before the click it belongs to.
    QHash<uint, QString> m_tokens;
};
