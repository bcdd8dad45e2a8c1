/*
 * Asks the desktop's Secret Service about keyring items over D-Bus, each question a coroutine that
 * waits for its answer without blocking the thread. Requests are built by method() and sent by
 * call(), and a reply passes answered() before its arguments are read, so a failure ends in an
 * empty result instead of an exception. unlock() may go on to a prompt, whose outcome arrives as a
 * signal rather than in a reply. unlocked() repeats find() each time the service signals a change.
 * Nothing is remembered between calls.
 */
#include "platform/SecretService.h"

#include "client/async/DeleteLater.h"
#include "platform/DBusSignal.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <qcorodbuspendingcall.h>

namespace SecretService {

namespace {

using Attributes = QMap<QString, QString>;

const QString serviceName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString collectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString promptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// What the Secret Service answers for "no object", a prompt not needed or a missing alias.
const QString none = QStringLiteral("/");

QDBusMessage method(const QString& path, const QString& interfaceName, const QString& name,
                    const QVariantList& arguments)
{
    // Qt can put a string map into a D-Bus message only once its type is registered. The static
    // does so at the first message built here, thus before find() sends one.
    static const QMetaType registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered);
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, path, interfaceName, name);
    message.setArguments(arguments);
    return message;
}

QCoro::Task<QDBusMessage> call(QDBusMessage message)
{
    // The message is taken by value, so the coroutine owns it while suspended. An error or a
    // timeout comes back as a message of type ErrorMessage.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
    co_return co_await pending;
}

bool answered(const QDBusMessage& answer, int count)
{
    return answer.type() == QDBusMessage::ReplyMessage && answer.arguments().size() >= count;
}

QList<QDBusObjectPath> paths(const QVariant& argument)
{
    // An array of object paths arrives as a QDBusArgument inside the variant, which only
    // qdbus_cast unpacks.
    return qdbus_cast<QList<QDBusObjectPath>>(argument);
}

QCoro::Task<std::optional<QVariant>> property(QString path, QString interfaceName, QString name)
{
    const QDBusMessage question =
        method(path, propertiesInterface, QStringLiteral("Get"), {interfaceName, name});
    const QDBusMessage answer = co_await call(question);
    if (!answered(answer, 1))
        co_return std::nullopt;
    // Get answers with a variant wrapped in a D-Bus variant; this takes off the wrapping.
    co_return qdbus_cast<QDBusVariant>(answer.arguments().first()).variant();
}

} // namespace

QCoro::Task<Found> find(QString service, QString account)
{
    // QtKeychain's own attributes: its key as "user", its service as "server".
    const Attributes attributes{{QStringLiteral("user"), account},
                                {QStringLiteral("server"), service}};
    const QDBusMessage question =
        method(servicePath, serviceInterface, QStringLiteral("SearchItems"),
               {QVariant::fromValue(attributes)});
    const QDBusMessage answer = co_await call(question);
    // Stays Lock::unknown, which callers can tell from Lock::missing: no answer does not mean no
    // item.
    if (!answered(answer, 2))
        co_return Found{};
    // SearchItems answers two lists, unlocked items first. One unlocked match is enough: with one
    // unlocked and two locked, the result is Lock::unlocked with that one item.
    const QList<QDBusObjectPath> unlocked = paths(answer.arguments().at(0));
    if (!unlocked.isEmpty())
        co_return Found{Lock::unlocked, unlocked};
    const QList<QDBusObjectPath> locked = paths(answer.arguments().at(1));
    if (!locked.isEmpty())
        co_return Found{Lock::locked, locked};
    co_return Found{Lock::missing, {}};
}

QCoro::Task<std::optional<QDBusObjectPath>> lockedDefault()
{
    const QDBusMessage question = method(servicePath, serviceInterface, QStringLiteral("ReadAlias"),
                                         {QStringLiteral("default")});
    const QDBusMessage answer = co_await call(question);
    if (!answered(answer, 1))
        co_return std::nullopt;
    const QDBusObjectPath collection = qdbus_cast<QDBusObjectPath>(answer.arguments().first());
    if (collection.path() == none)
        co_return std::nullopt;
    const std::optional<QVariant> locked =
        co_await property(collection.path(), collectionInterface, QStringLiteral("Locked"));
    // A property that could not be read counts as not locked.
    if (!locked || !locked->toBool())
        co_return std::nullopt;
    co_return collection;
}

QCoro::Task<bool> unlock(QList<QDBusObjectPath> objects, std::chrono::milliseconds limit)
{
    const QDBusMessage question = method(servicePath, serviceInterface, QStringLiteral("Unlock"),
                                         {QVariant::fromValue(objects)});
    const QDBusMessage answer = co_await call(question);
    if (!answered(answer, 2))
        co_return false;
    const QDBusObjectPath prompt = qdbus_cast<QDBusObjectPath>(answer.arguments().at(1));
    // Without a prompt the first list holds what is unlocked now, and all of it is required: two
    // asked for and one returned gives false.
    if (prompt.path() == none)
        co_return paths(answer.arguments().at(0)).size() == objects.size();

    // Heard before the prompt opens, so that no answer is missed.
    const LaterPtr<DBusSignal> completed(
        new DBusSignal(serviceName, prompt.path(), promptInterface, QStringLiteral("Completed")));
    // No window of ours to stand over: the desktop places the prompt itself.
    const QDBusMessage open =
        method(prompt.path(), promptInterface, QStringLiteral("Prompt"), {QString()});
    const QDBusMessage opened = co_await call(open);
    if (opened.type() != QDBusMessage::ReplyMessage)
        co_return false;
    // Counting from 0 also accepts a signal that came while the reply to Prompt was still awaited.
    if (!co_await completed->arrival(0, limit))
        co_return false;
    const QVariantList outcome = completed->latest().arguments();
    // The first argument of Completed says whether the prompt was dismissed, hence the negation.
    co_return !outcome.isEmpty() && !outcome.first().toBool();
}

QCoro::Task<std::optional<QString>> label(QDBusObjectPath item)
{
    const std::optional<QVariant> current =
        co_await property(item.path(), itemInterface, QStringLiteral("Label"));
    if (!current)
        co_return std::nullopt;
    co_return current->toString();
}

QCoro::Task<void> name(QDBusObjectPath item, QString unnamed, QString label)
{
    // Qualified because the parameter `label` hides the function.
    const std::optional<QString> current = co_await SecretService::label(item);
    // An empty optional differs from every string, so an item whose label could not be read is
    // left alone too.
    if (current != unnamed)
        co_return;
    const QDBusMessage rename =
        method(item.path(), propertiesInterface, QStringLiteral("Set"),
               {itemInterface, QStringLiteral("Label"), QVariant::fromValue(QDBusVariant(label))});
    co_await call(rename);
}

QCoro::Task<void> unlocked(QString service, QString account, Cancellation cancellation)
{
    // The service tells of a keyring locked or unlocked through this signal.
    const LaterPtr<DBusSignal> changes(new DBusSignal(serviceName, servicePath, serviceInterface,
                                                      QStringLiteral("CollectionChanged")));
    for (;;) {
        // Counted before the search, so a change during find() is not lost: with 3 seen and a
        // fourth arriving meanwhile, arrival(3) has its signal already.
        const quint64 seen = changes->arrivals();
        const Found found = co_await find(service, account);
        cancellation.check();
        // Lock::unknown ends the wait as well. A signal about some other keyring just leads to one
        // more round.
        if (found.lock != Lock::locked)
            co_return;
        co_await changes->arrival(seen, cancellation);
    }
}

} // namespace SecretService
