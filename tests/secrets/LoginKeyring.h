#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QString>
#include <gmock/gmock.h>

// The keyring of the private session that with-secret-service starts, locked and unlocked from
// outside as the desktop would: locking needs no prompt, and unlocking uses the keyring
// daemon's own call with the password, since no prompter runs on that session.
namespace LoginKeyring {

struct Secret
{
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const Secret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, Secret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

inline QDBusObjectPath path()
{
    return QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"));
}

inline QDBusMessage call(const QString& objectPath, const QString& interfaceName,
                         const QString& name, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                          objectPath, interfaceName, name);
    message.setArguments(arguments);
    const QDBusMessage answer = QDBusConnection::sessionBus().call(message);
    EXPECT_EQ(answer.type(), QDBusMessage::ReplyMessage)
        << name.toStdString() << ": " << answer.errorMessage().toStdString();
    return answer;
}

inline bool locked()
{
    const QDBusMessage answer = call(
        path().path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return qdbus_cast<QDBusVariant>(answer.arguments().value(0)).variant().toBool();
}

inline void lock()
{
    call(QStringLiteral("/org/freedesktop/secrets"),
         QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
         {QVariant::fromValue(QList<QDBusObjectPath>{path()})});
    ASSERT_TRUE(locked());
}

inline void unlock()
{
    static const QMetaType registered = qDBusRegisterMetaType<Secret>();
    Q_UNUSED(registered);
    // The password travels in a plain session of this connection.
    const QDBusMessage session =
        call(QStringLiteral("/org/freedesktop/secrets"),
             QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    const Secret password{qdbus_cast<QDBusObjectPath>(session.arguments().value(1)),
                          {},
                          QByteArrayLiteral("velquarin"),
                          QStringLiteral("text/plain")};
    call(QStringLiteral("/org/freedesktop/secrets"),
         QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
         QStringLiteral("UnlockWithMasterPassword"),
         {QVariant::fromValue(path()), QVariant::fromValue(password)});
    ASSERT_FALSE(locked());
}

// The one unlocked item of a QtKeychain service and key; an empty path when there is not one.
inline QString item(const QString& service, const QString& account)
{
    static const QMetaType registered = qDBusRegisterMetaType<QMap<QString, QString>>();
    Q_UNUSED(registered);
    const QMap<QString, QString> attributes{{QStringLiteral("user"), account},
                                            {QStringLiteral("server"), service}};
    const QDBusMessage found =
        call(QStringLiteral("/org/freedesktop/secrets"),
             QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"),
             {QVariant::fromValue(attributes)});
    const auto items = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().value(0));
    return items.size() == 1 ? items.first().path() : QString();
}

// What the item is called in the keyring, as the desktop's keyring manager shows it.
inline QString label(const QString& service, const QString& account)
{
    const QString found = item(service, account);
    if (found.isEmpty())
        return QStringLiteral("(no item)");
    const QDBusMessage answer =
        call(found, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Label")});
    return qdbus_cast<QDBusVariant>(answer.arguments().value(0)).variant().toString();
}

// Renames the item, as a person may in the keyring manager.
inline void rename(const QString& service, const QString& account, const QString& label)
{
    const QString found = item(service, account);
    ASSERT_FALSE(found.isEmpty());
    call(found, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
         {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Label"),
          QVariant::fromValue(QDBusVariant(label))});
}

} // namespace LoginKeyring

Q_DECLARE_METATYPE(LoginKeyring::Secret)
