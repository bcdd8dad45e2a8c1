#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A notification service of the test's own on its private D-Bus session: it owns the name
// org.freedesktop.Notifications on a connection apart from the one the code under test uses,
// keeps what it was sent and clicks notifications the way a desktop does.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Shown
    {
        uint number;
        QString appName;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    explicit FakeNotificationService(QObject* parent = nullptr);
    ~FakeNotificationService() override;

    // False when the name could not be taken (no session bus, or another owner).
    bool registered() const { return m_registered; }
    // What GetCapabilities announces; "actions", "body" and "sound" unless set.
    void setCapabilities(QStringList capabilities) { m_capabilities = std::move(capabilities); }

    // What is on screen now, oldest first.
    const QList<Shown>& shown() const { return m_shown; }
    // Every Notify call, in order, including replacements.
    const QList<Shown>& received() const { return m_received; }
    const QList<uint>& closed() const { return m_closed; }

    // The desktop's click on a notification, then its closing. A server that lets the clicked
    // application take the focus sends its activation token first.
    void click(uint number, const QString& activationToken = {});

public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    void emitSignal(const QString& name, const QVariantList& arguments);

    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_next = 1;
    QStringList m_capabilities{QStringLiteral("actions"), QStringLiteral("body"),
                               QStringLiteral("sound")};
    QList<Shown> m_shown;
    QList<Shown> m_received;
    QList<uint> m_closed;
};
