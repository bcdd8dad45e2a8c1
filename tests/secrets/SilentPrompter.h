#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <atomic>

// Stands in for the desktop's unlock prompter on the private session and never shows anything:
// it takes the keyring daemon's request to prompt and then stays silent, as a prompter that hung
// would. Counts the prompts it was asked for.
class SilentPrompter final : public QDBusVirtualObject
{
public:
    SilentPrompter()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        m_registered =
            bus.registerVirtualObject(QStringLiteral("/org/gnome/keyring/Prompter"), this) &&
            bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
    }

    ~SilentPrompter() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.gnome.keyring.SystemPrompter"));
        bus.unregisterObject(QStringLiteral("/org/gnome/keyring/Prompter"));
    }

    bool registered() const { return m_registered; }
    int asked() const { return m_asked; }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("BeginPrompting"))
            ++m_asked;
        connection.send(message.createReply());
        return true;
    }

private:
    bool m_registered = false;
    // The bus may call from its own thread.
    std::atomic<int> m_asked = 0;
};
