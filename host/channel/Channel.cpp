/*
 * Keeps the host's WebSocket to the server, one connection attempt at a time. connectSocket()
 * raises the epoch and asks the link for a signed-in request, open() wires and starts the socket,
 * hello() sends the first page of sessions, and take() decodes what arrives until "hello.ack" lets
 * online() send the other pages and start the timers. Waiting steps carry the epoch they began
 * under, so results of an abandoned attempt can be told from the current one. Failed attempts and
 * broken connections are handed to lost(), while stop() ends the channel until start() is called
 * again.
 */
#include "host/channel/Channel.h"

#include "client/api/JsonInteger.h"
#include "client/api/WebSocketTask.h"
#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "host/HostError.h"
#include "host/Logging.h"
#include "host/channel/CloseFrameWatch.h"
#include "host/channel/RefusedUpgrade.h"
#include "host/channel/Wire.h"
#include "host/link/VudiLink.h"

#include <QJsonArray>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebSocket>

namespace {

// Vudi may send up to this much in one message; the codec then refuses anything over a frame.
constexpr qint64 largestIncoming = 0x200000;

QString channelTask()
{
    return QStringLiteral("device channel");
}

// Vudi refused the handshake's signature, or the time it was signed at: this computer's clock
// and Vudi's differ more than Vudi allows.
bool clockRefused(const HostError& error)
{
    // Matched by part of the code, so several spellings count. A 401 "invalid_device_token" holds
    // neither word and is left to the token refresh in refused().
    return error.status() == 401 && (error.code().contains(QLatin1String("signature")) ||
                                     error.code().contains(QLatin1String("timestamp")));
}

} // namespace

Channel::Channel(VudiLink& link, QString version, QStringList capabilities, Clock& clock, Draw draw,
                 QObject* parent)
    : QObject(parent), m_link(link), m_version(std::move(version)),
      m_capabilities(std::move(capabilities)), m_clock(clock), m_draw(std::move(draw))
{}

Channel::~Channel()
{
    raiseEpoch();
    timersOff();
    if (m_task)
        retire(QWebSocketProtocol::CloseCodeGoingAway);
}

Channel::Draw Channel::uniform()
{
    return [](qint64 low, qint64 high) {
        // bounded() leaves out its upper end, so the + 1 makes both ends possible: (1, 3) draws 1,
        // 2 or 3. low must not exceed high.
        return QRandomGenerator::global()->bounded(low, high + 1);
    };
}

quint64 Channel::raiseEpoch()
{
    // A reconnect still waiting belongs to the old epoch, so it is cancelled together with it. The
    // value returned is the new, current epoch.
    m_reconnectWait.cancel();
    return ++m_epoch;
}

void Channel::setState(State state)
{
    m_state = std::move(state);
    // Directly connected receivers run before this returns and may call stop() or start(), so a
    // caller with more to do must expect a changed epoch.
    Q_EMIT stateChanged(m_state);
}

void Channel::start()
{
    // While the request is still being fetched there is no task yet: a second start() then raises
    // the epoch, and open() drops the first request.
    if (m_task)
        return;
    if (m_state.is(State::Kind::stopped))
        m_state = State::offline(QStringLiteral("Not connected"));
    // Each start gets its own single token refresh, even if an earlier run had used it up.
    m_refreshedRefusedToken = false;
    connectSocket();
}

void Channel::stop(const QString& reason)
{
    // Raised before the socket is retired, so whatever its closing still reports carries an old
    // epoch.
    raiseEpoch();
    if (m_task)
        retire(QWebSocketProtocol::CloseCodeNormal);
    timersOff();
    m_onlineSince.reset();
    qCInfo(lcChannel).noquote() << "stopped:" << reason;
    setState(State::stopped(reason));
}

void Channel::connectSocket()
{
    const quint64 epoch = raiseEpoch();
    qCDebug(lcChannel) << "connecting, attempt" << m_attempt + 1;
    setState(State::connecting());
    // Runs even if a receiver of stateChanged has just stopped the channel; open() then finds the
    // epoch old and opens nothing.
    runDetached(request(epoch), channelTask());
}

QCoro::Task<void> Channel::request(quint64 epoch)
{
    // The channel may be destroyed during the wait, so no member may be touched after it until
    // this pointer has been checked.
    const QPointer<Channel> self(this);
    std::optional<QNetworkRequest> handshake;
    // At most one of the two is filled. An exception that is neither HostError nor Cancelled
    // leaves both empty, and lost() then hears of the loss without a cause.
    std::optional<HostError> failure;
    try {
        handshake = co_await m_link.channelRequest();
    } catch (const HostError& error) {
        failure = error;
    } catch (const Cancelled&) {
        // The link is going away, and the host with it.
        throw;
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    if (handshake)
        open(*handshake, epoch);
    else
        lost(epoch, std::nullopt, failure);
}

void Channel::open(const QNetworkRequest& request, quint64 epoch)
{
    // A stop or a newer start since the request began: this socket is never opened.
    if (epoch != m_epoch)
        return;
    LaterPtr<QWebSocket> socket(new QWebSocket);
    socket->setSslConfiguration(m_link.tls());
    // Both limits are needed: a message may come in several frames, each within the frame limit
    // while their sum is not.
    socket->setMaxAllowedIncomingFrameSize(largestIncoming);
    socket->setMaxAllowedIncomingMessageSize(largestIncoming);
    m_task = std::make_unique<WebSocketTask>(std::move(socket), request);
    // Counters, held frames, agreed capabilities and session pages belong to one connection, so
    // nothing of the previous one may carry over.
    m_sent = 0;
    m_handled = 0;
    m_held.clear();
    m_agreed.clear();
    m_pages.clear();
    m_awaitingPong = false;

    QWebSocket* raw = m_task->socket();
    QObject::connect(raw, &QWebSocket::connected, this, [this, epoch] { hello(epoch); });
    QObject::connect(raw, &QWebSocket::textMessageReceived, this,
                     [this, epoch](const QString& text) { take(text, epoch); });
    QObject::connect(
        raw, &QWebSocket::binaryMessageReceived, this,
        [this, epoch](const QByteArray& bytes) { take(QString::fromUtf8(bytes), epoch); });
    QObject::connect(raw, &QWebSocket::pong, this, [this] { m_awaitingPong = false; });
    // Vudi's close code once its close frame came, else 0: when the socket itself closed the
    // connection (over a message too large, say), its code is its own. The socket reports the
    // end before its frame reader tells of Vudi's close frame, so the loss waits a turn.
    const auto ended = [this, epoch, raw] {
        // Read now and captured by value, because the socket may be gone by the time the queued
        // call runs.
        const int code = int(raw->closeCode());
        QMetaObject::invokeMethod(
            this,
            [this, epoch, code] {
                const bool vudis = m_closeFrames && m_closeFrames->arrived();
                lost(epoch, vudis ? code : 0, std::nullopt);
            },
            Qt::QueuedConnection);
    };
    QObject::connect(raw, &QWebSocket::disconnected, this, ended);
    // A refused or failed handshake ends with an error but without "disconnected"; an open
    // connection that fails still reports "disconnected" after the error.
    QObject::connect(raw, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, epoch, raw, ended] {
                         if (raw->state() == QAbstractSocket::ConnectedState)
                             return;
                         const std::optional<int> status =
                             m_task ? m_task->refusal() : std::nullopt;
                         // refused() acts on the current task without comparing epochs itself, so
                         // an error from an older socket must not get there.
                         if (!status || epoch != m_epoch) {
                             ended();
                             return;
                         }
                         refused(epoch, VudiLink::refusal(*status, refusedUpgradeBody(raw)));
                     });

    // The old deadline is cancelled before its handle is replaced; afterwards it could no longer
    // be reached. hello() cancels the new one once the socket is connected.
    m_handshakeTimer.cancel();
    m_handshakeTimer = Cancellation();
    // A request without a transfer timeout gets 60 seconds: 15000 gives 15 s, 0 gives 60 s.
    const std::chrono::milliseconds limit(request.transferTimeout() > 0 ? request.transferTimeout()
                                                                        : 60'000);
    runDetached(handshakeDeadline(epoch, limit, m_handshakeTimer), channelTask());
    m_task->start();
    m_closeFrames = new CloseFrameWatch(raw);
}

// Sorts a refused handshake three ways: a clock refusal reads the server's clock before the loss
// is reported, a refused token is refreshed once, and the rest is a loss at once.
void Channel::refused(quint64 epoch, const HostError& error)
{
    qCInfo(lcChannel).noquote() << "Vudi refused the channel:" << error.code() << error.status();
    if (clockRefused(error)) {
        const quint64 next = raiseEpoch();
        retire(QWebSocketProtocol::CloseCodeGoingAway);
        timersOff();
        runDetached(readClockRefused(next, error), channelTask());
        return;
    }
    const bool tokenRefused =
        error.code() == QLatin1String("invalid_device_token") && error.status() == 401;
    // The flag is cleared only by start() and online(). Without it, a server that refuses every
    // token would be answered with refresh and reconnect in an endless loop.
    if (!tokenRefused || m_refreshedRefusedToken) {
        lost(epoch, std::nullopt, error);
        return;
    }
    // Refused before it expired (after a 4005 close, say): a token newer than the refused one
    // may still be had, so refresh once before giving up on the sign-in.
    const QByteArray authorization = m_task->request().rawHeader(QByteArray("Authorization"));
    // sizeof counts the closing NUL, so 8 - 1 = 7 characters are cut and "Bearer abc" leaves
    // "abc".
    const QString token = QString::fromUtf8(authorization.mid(qsizetype(sizeof("Bearer ")) - 1));
    const quint64 next = raiseEpoch();
    retire(QWebSocketProtocol::CloseCodeGoingAway);
    timersOff();
    runDetached(refreshRefused(next, token, error), channelTask());
}

// Token and error are taken by value because the coroutine outlives the call that started it.
QCoro::Task<void> Channel::refreshRefused(quint64 epoch, QString token, HostError error)
{
    const QPointer<Channel> self(this);
    std::optional<HostError> failure;
    bool refreshed = false;
    try {
        co_await m_link.refresh(token);
        refreshed = true;
    } catch (const HostError& refusal) {
        failure = refusal;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!self || epoch != m_epoch)
        co_return;
    if (refreshed) {
        m_refreshedRefusedToken = true;
        connectSocket();
        co_return;
    }
    // Vudi refusing the refresh itself ends the sign-in, unless it says why; a refresh that
    // could not reach Vudi, or that Vudi failed, is an ordinary loss.
    const bool turnedDown = failure && failure->status() >= 400 && failure->status() < 500;
    const bool saysWhy = failure && (failure->code() == QLatin1String("device_revoked") ||
                                     failure->code() == QLatin1String("sign_in_expired"));
    // A 400 with some other code reports the original token refusal; a 401 "device_revoked" or a
    // 503 reports itself; a failure that is no HostError reports no cause.
    if (turnedDown && !saysWhy)
        lost(epoch, std::nullopt, error);
    else
        lost(epoch, std::nullopt, failure);
}

QCoro::Task<void> Channel::readClockRefused(quint64 epoch, HostError error)
{
    const QPointer<Channel> self(this);
    // Cancelled means the link is going away, and the host with it.
    co_await m_link.readClock();
    // lost() gets the refusal that led here, not the outcome of the clock read, and a stop()
    // during the wait drops it.
    if (self && epoch == m_epoch)
        lost(epoch, std::nullopt, error);
}

void Channel::hello(quint64 epoch)
{
    if (epoch != m_epoch || !m_task)
        return;
    m_handshakeTimer.cancel();
    QJsonObject frame = helloFrame();
    qint64 size = 0;
    try {
        // Measured in UTF-8 bytes and before the sessions are added, to learn how much of the
        // frame is left for them.
        size = Wire::encode(frame, Wire::protocolVersion).toUtf8().size();
    } catch (const Wire::Refused&) {
    }
    // The 64 bytes held back cover the two fields added below: in compact JSON,
    // "sessions":[],"moreSessions":false, takes 35.
    m_pages = pages(sessions ? sessions() : QList<QJsonObject>(), Wire::maxFrameBytes - size - 64);
    // takeFirst() needs a non-empty list, so pages() must give at least one page even when there
    // are no sessions.
    const QList<QJsonObject> first = m_pages.takeFirst();
    QJsonArray summaries;
    for (const QJsonObject& summary : first)
        summaries.append(summary);
    frame.insert(QLatin1String("sessions"), summaries);
    frame.insert(QLatin1String("moreSessions"), !m_pages.isEmpty());
    transmit(frame);
}

void Channel::take(const QString& text, quint64 epoch)
{
    if (epoch != m_epoch)
        return;
    const bool isOnline = m_state.is(State::Kind::online);
    // The fixed protocol version is demanded only once online; until "hello.ack" has been handled,
    // none is passed.
    QJsonObject frame;
    try {
        frame =
            Wire::decode(text, isOnline ? std::optional<int>(Wire::protocolVersion) : std::nullopt);
    } catch (const Wire::Refused& refused) {
        qCWarning(lcChannel).noquote() << "refused a frame from Vudi:" << refused.code();
        retire(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("protocol error"));
        // Reported at once with the epoch still current, without waiting for the socket to say it
        // has closed.
        lost(epoch, QWebSocketProtocol::CloseCodePolicyViolated, std::nullopt);
        return;
    }

    const QString type = frame.value(QLatin1String("type")).toString();
    if (type == QLatin1String("hello.ack")) {
        online(frame, epoch);
    } else if (type == QLatin1String("update_required")) {
        const QJsonValue message = frame.value(QLatin1String("message"));
        stop(QStringLiteral("Vudi needs a newer Velquarin host: ") +
             (message.isString() ? message.toString() : QStringLiteral("update required")));
    } else if (type == QLatin1String("flow")) {
        const qint64 handled = jsonInteger(frame.value(QLatin1String("handled"))).value_or(0);
        // The count never goes back: with 10 handled, a frame saying 7, or one without a valid
        // integer, leaves 10.
        m_handled = std::max(m_handled, handled);
        flush();
    } else if (type != QLatin1String("auth.ack") && type != QLatin1String("vudi_restarting")) {
        // Unknown types are passed on too; "auth.ack" and "vudi_restarting" end here without
        // effect.
        Q_EMIT frameReceived(frame);
    }
}

void Channel::online(const QJsonObject& ack, quint64 epoch)
{
    m_agreed.clear();
    const QJsonValue capabilities = ack.value(QLatin1String("capabilities"));
    // A missing or non-array value reads as an empty array, so nothing is agreed; entries that are
    // not strings are skipped.
    for (const QJsonValue& capability : capabilities.toArray()) {
        if (capability.isString())
            m_agreed.insert(capability.toString());
    }
    // Taken out of the member, so a second "hello.ack" on this connection sends no page twice.
    const QList<QList<QJsonObject>> remaining = std::exchange(m_pages, {});
    for (qsizetype page = 0; page < remaining.size(); ++page) {
        QJsonArray summaries;
        for (const QJsonObject& summary : remaining[page])
            summaries.append(summary);
        // The hello carried the first page, so numbering goes on from 1: of three pages, these are
        // index 1 with last false and index 2 with last true. They go out before setState() and
        // flush(), ahead of frames those may send.
        transmit({{QStringLiteral("type"), QStringLiteral("sessions")},
                  {QStringLiteral("index"), page + 1},
                  {QStringLiteral("last"), page + 1 == remaining.size()},
                  {QStringLiteral("sessions"), summaries}});
    }
    m_onlineSince = m_clock.now();
    m_refreshedRefusedToken = false;
    QStringList agreed = m_agreed.values();
    agreed.sort();
    qCInfo(lcChannel).noquote() << "online; agreed:" << agreed.join(QLatin1String(", "));
    setState(State::online());
    // A receiver of stateChanged may have stopped or restarted the channel; timers set now would
    // then serve a connection already given up.
    if (epoch != m_epoch)
        return;
    scheduleRenew(epoch);
    schedulePing(epoch);
    flush();
}
