/*
 * Decides what follows the end of a connection. lost() accepts one report per epoch, hands the
 * socket to retire(), ends the timers, and then either stops the channel for good or goes offline
 * and starts a delayed reconnect. retire() keeps the old socket apart from the current one, so a
 * new connection can begin while the old one is still closing.
 */
#include "host/channel/Channel.h"

#include "client/api/WebSocketTask.h"
#include "client/async/TaskSlot.h"
#include "host/HostError.h"
#include "host/Logging.h"
#include "host/channel/Wire.h"

#include <QWebSocket>

namespace {

using namespace std::chrono_literals;

// Online longer than this, a loss starts the back-off from the beginning.
constexpr std::chrono::milliseconds longLived = 30s;
constexpr std::chrono::milliseconds longestWait = 60s;

bool hasCode(const std::optional<HostError>& error, QLatin1String code)
{
    return error && error->code() == code;
}

// lost() counts the attempt before asking, so the first loss gets 2 s. The cap also keeps the
// shift small however long the outage lasts.
std::chrono::milliseconds ceiling(int attempt)
{
    // 2, 4, 8, 16, 32, then 60 seconds.
    return attempt >= 6 ? longestWait : std::chrono::milliseconds(1000LL << attempt);
}

} // namespace

void Channel::lost(quint64 epoch, std::optional<int> code, const std::optional<HostError>& error)
{
    // One loss can be reported more than once, by the socket and by a timer; after the first
    // report the epoch has moved and the others end here.
    if (epoch != m_epoch)
        return;
    if (code)
        qCInfo(lcChannel) << "closed with code" << *code;
    // Raised before the socket is retired, so whatever the closing still sets off carries an old
    // epoch.
    raiseEpoch();
    if (m_task)
        retire(QWebSocketProtocol::CloseCodeGoingAway);
    timersOff();
    // A connection that never came online leaves this unset, so failed attempts keep lengthening
    // the back-off.
    if (m_onlineSince && m_clock.now() - *m_onlineSince > longLived)
        m_attempt = 0;
    m_onlineSince.reset();

    if (code == int(Wire::Close::revoked) || hasCode(error, QLatin1String("device_revoked"))) {
        Q_EMIT revoked();
        stop(QStringLiteral("This computer was signed out of Velquarin."));
        return;
    }
    if (code == int(Wire::Close::updateRequired)) {
        stop(QStringLiteral("Vudi needs a newer Velquarin host."));
        return;
    }
    // The refused token ends the sign-in only without a close code; with one, the loss goes on to
    // a reconnect.
    if (hasCode(error, QLatin1String("sign_in_expired")) ||
        (hasCode(error, QLatin1String("invalid_device_token")) && error->status() == 401 &&
         !code)) {
        stop(QStringLiteral("The sign-in expired. Sign in again."));
        return;
    }

    ++m_attempt;
    const std::chrono::milliseconds high = ceiling(m_attempt);
    // Attempt 3 has a ceiling of 8000 ms and so waits between 4000 and 8000 ms, which spreads out
    // hosts that were dropped together.
    std::chrono::milliseconds delay(m_draw(high.count() / 2, high.count()));
    if (code == int(Wire::Close::replaced) || code == int(Wire::Close::featureDisabled) ||
        hasCode(error, QLatin1String("feature_disabled")))
        delay = longestWait;

    QString reason;
    if (error)
        reason = error->message();
    else if (code)
        reason = QStringLiteral("Disconnected (%1).").arg(*code);
    else
        reason = QStringLiteral("Disconnected.");
    // setState() emits stateChanged, and a listener may start or stop the channel there. The epoch
    // has then moved, and a reconnect from here would compete with that decision.
    const quint64 current = m_epoch;
    qCInfo(lcChannel).noquote() << "offline:" << reason << "- reconnecting in" << delay.count()
                                << "ms";
    setState(State::offline(reason));
    if (current != m_epoch)
        return;
    m_reconnectWait = Cancellation();
    runDetached(reconnect(current, delay, m_reconnectWait), QStringLiteral("device channel"));
}

void Channel::retire(int code, const QString& reason)
{
    // The socket retired before has had a whole connection attempt to finish closing.
    if (m_closing) {
        // Disconnected first, because abort() can emit disconnected, whose handler would delete
        // this socket in the middle of the call.
        QObject::disconnect(m_closing->socket(), nullptr, this, nullptr);
        m_closing->socket()->abort();
    }
    m_closing = std::move(m_task);
    QWebSocket* socket = m_closing->socket();
    // Needs a task in m_task, which lost() checks. The channel's earlier connections go before the
    // new one is made, so the closing socket can no longer report to it.
    QObject::disconnect(socket, nullptr, this, nullptr);
    // Kept until the closing handshake ends, so that the close frame reaches Vudi.
    QObject::connect(socket, &QWebSocket::disconnected, this, [this] { m_closing.reset(); });
    // Only an open WebSocket has a closing handshake; a socket still shaking hands is dropped.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
    else
        socket->abort();
}
