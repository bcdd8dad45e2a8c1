/*
 * Shows and withdraws desktop notifications over the freedesktop D-Bus service. The caller's ids
 * are mapped to the numbers the service hands out, and those numbers lead back to the user info
 * when a click arrives. Shown numbers are also recorded together with the server that issued them,
 * so that a later run can withdraw them if the same server is still there. Calls to the service go
 * through bus(), which connects the signal slots before the first message is sent.
 */
#include "platform/NotificationCenter.h"

#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QPointer>
#include <QStringList>
#include <qcorodbuspendingcall.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");
const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");

QDBusMessage method(const QString& name)
{
    return QDBusMessage::createMethodCall(NotificationCenter::service(), path, interfaceName, name);
}

QDBusMessage notify(uint replaces, const QString& title, const QString& body)
{
    QDBusMessage message = method(QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("com.velquarin.voda")},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
    };
    // "default" is the click on the notification itself.
    const QStringList actions{QStringLiteral("default"), QStringLiteral("Open")};
    // Order and types must match the signature of Notify; the final -1 leaves the expiry time to
    // the service.
    message << QStringLiteral("Velquarin Voda") << replaces << QStringLiteral("com.velquarin.voda")
            << title << body << actions << hints << qint32(-1);
    return message;
}

QString refused()
{
    return QStringLiteral("The notification could not be shown.");
}

// The body as written, for a service that reads markup in it.
QString escapedMarkup(QString text)
{
    // Ampersands go first: replaced last, they would escape the ampersands of the entities just
    // inserted.
    return text.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

// The service as it runs on `bus` now: the bus's id (`knownId`, when asked before) and the
// connection that owns the service's name. Touches nothing but what it is given, so that a
// withdrawal may outlive the center that started it.
QCoro::Task<std::optional<ShownNotifications::Server>> serverOn(QDBusConnection bus,
                                                                std::optional<QString> knownId)
{
    // The bus's id stays the same for as long as the bus runs, so a known one saves a round trip.
    if (!knownId) {
        const QDBusMessage question = QDBusMessage::createMethodCall(
            busService, busPath, busService, QStringLiteral("GetId"));
        const QDBusPendingCall call = bus.asyncCall(question);
        const QDBusMessage answer = co_await call;
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
            co_return std::nullopt;
        knownId = answer.arguments().first().toString();
    }
    QDBusMessage question = QDBusMessage::createMethodCall(busService, busPath, busService,
                                                           QStringLiteral("GetNameOwner"));
    // Asked every time, since a restarted service has a new owner. An owner name is unique only
    // within one bus, which is why the id goes with it.
    question << NotificationCenter::service();
    const QDBusPendingCall call = bus.asyncCall(question);
    const QDBusMessage answer = co_await call;
    if (knownId->isEmpty() || answer.type() != QDBusMessage::ReplyMessage ||
        answer.arguments().isEmpty())
        co_return std::nullopt;
    co_return ShownNotifications::Server{*knownId, answer.arguments().first().toString()};
}

} // namespace

NotificationCenter::NotificationCenter(QString record, QObject* parent)
    : UserNotifications(parent), m_shown(std::move(record))
{}

NotificationCenter::NotificationCenter(QDBusConnection bus, QString record, QObject* parent)
    : UserNotifications(parent), m_bus(std::move(bus)), m_shown(std::move(record))
{}

// Connects on first use rather than in the constructor, and attaches the slots once, however often
// it is called.
QDBusConnection& NotificationCenter::bus()
{
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    if (!m_listening) {
        m_listening = true;
        // Only the service's own signals reach these slots: Qt matches them on its bus name.
        m_bus->connect(service(), path, interfaceName, QStringLiteral("ActivationToken"), this,
                       SLOT(activationToken(uint, QString)));
        m_bus->connect(service(), path, interfaceName, QStringLiteral("ActionInvoked"), this,
                       SLOT(actionInvoked(uint, QString)));
        m_bus->connect(service(), path, interfaceName, QStringLiteral("NotificationClosed"), this,
                       SLOT(notificationClosed(uint, uint)));
    }
    return *m_bus;
}

QString NotificationCenter::service()
{
    return QStringLiteral("org.freedesktop.Notifications");
}

// Any proper reply means that a notification service is running; the person is not asked anything.
QCoro::Task<bool> NotificationCenter::requestAuthorization()
{
    const QDBusMessage question = method(QLatin1String("GetServerInformation"));
    const QDBusPendingCall call = bus().asyncCall(question);
    const QDBusMessage answer = co_await call;
    co_return answer.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<bool> NotificationCenter::readsMarkup()
{
    if (!m_readsMarkup) {
        const QDBusMessage question = method(QLatin1String("GetCapabilities"));
        const QDBusPendingCall call = bus().asyncCall(question);
        const QDBusMessage answer = co_await call;
        if (answer.type() != QDBusMessage::ReplyMessage)
            co_return false; // asked again with the next notification
        // A reply without arguments reads as an empty list and is remembered as no markup.
        m_readsMarkup =
            answer.arguments().value(0).toStringList().contains(QLatin1String("body-markup"));
    }
    co_return *m_readsMarkup;
}

QCoro::Task<std::optional<ShownNotifications::Server>> NotificationCenter::server()
{
    // Passes the known bus id along, empty the first time, so later calls only ask for the owner.
    const std::optional<ShownNotifications::Server> now = co_await serverOn(bus(), m_busId);
    // The bus's id, asked once it answered.
    if (now)
        m_busId = now->bus;
    co_return now;
}

QCoro::Task<void> NotificationCenter::add(QString id, QString title, QString body,
                                          QVariantMap userInfo)
{
    // Server text (a title, a reason) is shown as written, never as markup.
    const bool markup = co_await readsMarkup();
    // Asked before showing, so that the number can be recorded with its server. Without an answer
    // the notification is still shown but not recorded for a later run.
    const std::optional<ShownNotifications::Server> shownOn = co_await server();
    const QString shown = markup ? escapedMarkup(body) : body;
    // Looked up after the waits above, so a removal or closing in the meantime counts. Zero asks
    // for a new notification; any other number replaces that one.
    const uint replaces = m_numbers.value(id, 0);
    const QDBusMessage message = notify(replaces, title, shown);
    const QDBusPendingCall call = bus().asyncCall(message);
    const QDBusMessage answer = co_await call;
    const QVariantList arguments = answer.arguments();
    // Thrown before the maps are touched, so a failed replacement keeps the entries of the
    // notification it was meant to replace.
    if (answer.type() != QDBusMessage::ReplyMessage || arguments.isEmpty())
        throw VudiError(refused(), 0);
    const uint number = arguments.first().toUInt();
    // The service may answer with another number than the one to replace. Asked to replace 7 and
    // given 9, the info of 7 is removed and the id then points to 9.
    if (replaces != 0 && replaces != number)
        m_userInfo.remove(replaces);
    m_numbers.insert(id, number);
    m_userInfo.insert(number, userInfo);
    if (shownOn)
        m_shown.add(*shownOn, number);
}

void NotificationCenter::remove(const QString& id)
{
    const auto found = m_numbers.constFind(id);
    if (found == m_numbers.cend())
        return;
    // Copied out first, because erasing the entry invalidates the iterator.
    const uint number = *found;
    m_numbers.erase(found);
    // The entries go before the close request, so a click reported afterwards finds no user info
    // and is ignored.
    m_userInfo.remove(number);
    m_shown.remove(number);
    close(number);
}

void NotificationCenter::removeAll()
{
    // Numbers in this map were handed out in this run and are closed directly; those known only
    // from the record need the server check in withdraw().
    const QList<uint> numbers = m_numbers.values();
    m_numbers.clear();
    m_userInfo.clear();
    for (const uint number : numbers)
        close(number);
    // Taken now: a notification shown after this call is not withdrawn with them.
    ShownNotifications::Shown earlier = m_shown.take();
    // Leaves out what was just closed. With 4 and 5 recorded and 5 shown in this run, only 4 goes
    // on to withdraw().
    earlier.numbers.removeIf([&numbers](uint number) { return numbers.contains(number); });
    if (!earlier.numbers.isEmpty())
        runDetached(withdraw(std::move(earlier)),
                    QStringLiteral("withdrawing the notifications of an earlier run"));
}

QCoro::Task<void> NotificationCenter::withdraw(ShownNotifications::Shown earlier)
{
    // The center may be destroyed during the wait; the pointer then reads null, and the loop below
    // must not run.
    const QPointer<NotificationCenter> self(this);
    const std::optional<ShownNotifications::Server> now = co_await serverOn(bus(), m_busId);
    // Another server's numbers may stand for another program's notifications.
    if (!self || !now || now != earlier.server)
        co_return;
    for (const uint number : earlier.numbers)
        close(number);
}

void NotificationCenter::close(uint number)
{
    QDBusMessage message = method(QStringLiteral("CloseNotification"));
    message << number;
    // The reply is not awaited, so closing a notification that is already gone has no effect on
    // the caller.
    bus().asyncCall(message);
}

void NotificationCenter::activationToken(uint number, const QString& token)
{
    // The service also reports on other programs' notifications; tokens are kept only for numbers
    // known here.
    if (m_userInfo.contains(number))
        m_tokens.insert(number, token);
}

void NotificationCenter::actionInvoked(uint number, const QString& action)
{
    // Taken for whatever action arrives, so a token is used at most once; without one the text is
    // empty.
    const QString token = m_tokens.take(number);
    const auto found = m_userInfo.constFind(number);
    if (action == QLatin1String("default") && found != m_userInfo.cend())
        Q_EMIT tapped(*found, token);
}

void NotificationCenter::notificationClosed(uint number, uint)
{
    m_tokens.remove(number);
    m_shown.remove(number);
    // Nothing removed means the number is not known here, or remove() has already cleared it.
    if (!m_userInfo.remove(number))
        return;
    // The map runs from id to number, so finding the id takes a search by value. It returns right
    // after erasing, as the iterator is no longer valid.
    for (auto entry = m_numbers.begin(); entry != m_numbers.end(); ++entry) {
        if (*entry == number) {
            m_numbers.erase(entry);
            return;
        }
    }
}
