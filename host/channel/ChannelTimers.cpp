#include "host/channel/Channel.h"

#include "client/api/WebSocketTask.h"
#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "host/link/VudiLink.h"

#include <QPointer>
#include <QWebSocket>

namespace {

using namespace std::chrono_literals;

// The token is renewed this long before it expires, but never sooner than `soonest` from now.
constexpr std::chrono::milliseconds renewAhead = 120s;
constexpr std::chrono::milliseconds soonest = 5s;
constexpr std::chrono::milliseconds renewRetry = 15s;

QString channelTask()
{
    return QStringLiteral("device channel");
}

QJsonObject authRenew(const QString& token)
{
    return {{QStringLiteral("type"), QStringLiteral("auth.renew")},
            {QStringLiteral("accessToken"), token}};
}

} // namespace

void Channel::timersOff()
{
    m_pingTimer.cancel();
    m_renewTimer.cancel();
    m_handshakeTimer.cancel();
}

void Channel::schedulePing(quint64 epoch)
{
    m_pingTimer.cancel();
    m_pingTimer = Cancellation();
    runDetached(pinging(epoch, m_pingTimer), channelTask());
}

void Channel::scheduleRenew(quint64 epoch)
{
    m_renewTimer.cancel();
    m_renewTimer = Cancellation();
    runDetached(renewing(epoch, m_renewTimer), channelTask());
}

QCoro::Task<void> Channel::pinging(quint64 epoch, Cancellation timer)
{
    for (;;) {
        // Cancelled with the timers, and so when the channel goes away.
        co_await m_clock.sleep(pingInterval, timer);
        if (epoch != m_epoch || !m_task)
            co_return;
        // The last ping went unanswered for a whole interval: the connection is dead.
        if (m_awaitingPong) {
            lost(epoch, std::nullopt, std::nullopt);
            co_return;
        }
        m_awaitingPong = true;
        m_task->socket()->ping();
    }
}

QCoro::Task<void> Channel::renewing(quint64 epoch, Cancellation timer)
{
    const QPointer<Channel> self(this);
    for (;;) {
        const QDateTime expires = m_link.state().accessExpiresAt;
        const std::chrono::milliseconds left(m_clock.wallTime().msecsTo(expires));
        co_await m_clock.sleep(std::max(left - renewAhead, soonest), timer);
        std::optional<QString> token;
        while (!token) {
            try {
                // The current token as the stale one, so that the link issues a newer one.
                token = co_await m_link.refresh(m_link.state().accessToken);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
            }
            if (!self || timer.isCancelled() || epoch != m_epoch)
                co_return;
            // A failed renewal keeps the connection; the token may still last a while.
            if (!token)
                co_await m_clock.sleep(renewRetry, timer);
        }
        if (m_task)
            transmit(authRenew(*token));
    }
}

QCoro::Task<void> Channel::handshakeDeadline(quint64 epoch, std::chrono::milliseconds limit,
                                             Cancellation timer)
{
    co_await m_clock.sleep(limit, timer);
    if (epoch != m_epoch || !m_task || m_task->socket()->state() == QAbstractSocket::ConnectedState)
        co_return;
    lost(epoch, 0, std::nullopt);
}

QCoro::Task<void> Channel::reconnect(quint64 epoch, std::chrono::milliseconds delay,
                                     Cancellation wait)
{
    co_await m_clock.sleep(delay, wait);
    if (epoch != m_epoch || m_task || m_state.is(State::Kind::stopped))
        co_return;
    connectSocket();
}
