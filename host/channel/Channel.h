#pragma once

#include "client/async/Cancellation.h"
#include "client/async/Clock.h"
#include "host/HostError.h"
#include "host/channel/ChannelState.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>
#include <variant>

class CloseFrameWatch;
class QNetworkRequest;
class QWebSocket;
class VudiLink;
class WebSocketTask;

// The host's one WebSocket to Vudi at "/api/voda/connect". It introduces the host with a hello
// that carries its session summaries, is online once Vudi answers "hello.ack", pings every
// 30 s, renews the access token in band, hands Vudi's frames to the host, holds the host's
// windowed frames back while Vudi is behind, and reconnects after every loss with a random
// back-off. It stops for good, until started again, when the device is revoked, Vudi needs a
// newer host or the sign-in expired.
//
// Lives on the host's thread together with its link; every call, signal and timer runs
// there. The link and the clock must outlive the channel.
class Channel : public QObject
{
    Q_OBJECT

public:
    using State = ChannelState;
    // A whole number drawn uniformly from the closed range [low, high].
    using Draw = std::function<qint64(qint64 low, qint64 high)>;

    // Frames that Vudi has not yet reported handled beyond which windowed frames wait.
    static constexpr qint64 window = 48;
    static constexpr std::chrono::seconds pingInterval{30};

    Channel(VudiLink& link, QString version, QStringList capabilities,
            Clock& clock = Clock::system(), Draw draw = uniform(), QObject* parent = nullptr);
    ~Channel() override;

    // Draws from the system's random generator.
    static Draw uniform();

    // The summaries of the host's sessions, for the hello and the session pages.
    std::function<QList<QJsonObject>()> sessions;
    // When set, every frame given to send() goes here instead of to Vudi.
    std::function<void(const QJsonObject&)> tap;

    // Connects unless a socket is open; a stopped channel first becomes offline "Not connected".
    void start();
    // Closes the socket and stays stopped with `reason` until started again.
    void stop(const QString& reason);
    // Sends a frame while online; otherwise, or when it cannot be encoded, drops it. A windowed
    // frame waits while "replication" is agreed and too many frames are outstanding.
    void send(const QJsonObject& frame, bool windowed);
    // Sends a frame that Wire already encoded at protocolVersion (Wire::encodedChunks) exactly as
    // send() sends the frame itself; the tap sees it decoded.
    void sendEncoded(QByteArray text, bool windowed);

    const State& state() const { return m_state; }
    // The capabilities Vudi agreed to on the current socket.
    const QSet<QString>& agreed() const { return m_agreed; }

    // Session summaries cut into pages: the first within `first` bytes, the others within
    // 524,032 bytes, each of at most 256 summaries.
    static QList<QList<QJsonObject>> pages(const QList<QJsonObject>& summaries, qint64 first);

Q_SIGNALS:
    // Every decoded frame from Vudi that the channel does not handle itself.
    void frameReceived(const QJsonObject& frame);
    // After every state change.
    void stateChanged(const ChannelState& state);
    // When Vudi revoked this device, just before the channel stops.
    void revoked();

private:
    // A frame to encode when it goes out, or its text already encoded.
    using Outgoing = std::variant<QJsonObject, QByteArray>;

    quint64 raiseEpoch();
    void setState(State state);
    void connectSocket();
    QCoro::Task<void> request(quint64 epoch);
    void open(const QNetworkRequest& request, quint64 epoch);
    void hello(quint64 epoch);
    void take(const QString& text, quint64 epoch);
    void online(const QJsonObject& ack, quint64 epoch);
    void transmit(const QJsonObject& frame);
    void transmit(QByteArray text);
    // The text as one masked text frame on the socket's connection.
    void write(QByteArray text);
    void sendOrHold(Outgoing frame, bool windowed);
    void flush();
    void refused(quint64 epoch, const HostError& error);
    QCoro::Task<void> refreshRefused(quint64 epoch, QString token, HostError error);
    QCoro::Task<void> readClockRefused(quint64 epoch, HostError error);
    void lost(quint64 epoch, std::optional<int> code, const std::optional<HostError>& error);
    void retire(int code, const QString& reason = {});
    void timersOff();
    void schedulePing(quint64 epoch);
    void scheduleRenew(quint64 epoch);
    QCoro::Task<void> pinging(quint64 epoch, Cancellation timer);
    QCoro::Task<void> renewing(quint64 epoch, Cancellation timer);
    QCoro::Task<void> handshakeDeadline(quint64 epoch, std::chrono::milliseconds limit,
                                        Cancellation timer);
    QCoro::Task<void> reconnect(quint64 epoch, std::chrono::milliseconds delay, Cancellation wait);
    QJsonObject helloFrame() const;

    VudiLink& m_link;
    QString m_version;
    QStringList m_capabilities;
    Clock& m_clock;
    Draw m_draw;

    State m_state = State::offline(QStringLiteral("Not connected"));
    QSet<QString> m_agreed;
    std::unique_ptr<WebSocketTask> m_task;
    // The socket the channel closed last, kept until its closing handshake is over.
    std::unique_ptr<WebSocketTask> m_closing;
    quint64 m_epoch = 0;
    int m_attempt = 0;
    std::optional<std::chrono::milliseconds> m_onlineSince;
    qint64 m_sent = 0;
    qint64 m_handled = 0;
    QList<Outgoing> m_held;
    QList<QList<QJsonObject>> m_pages;
    // Whether Vudi's close frame arrived on the current socket, so its code is Vudi's.
    QPointer<CloseFrameWatch> m_closeFrames;
    bool m_awaitingPong = false;
    // A refused token was refreshed since the channel was last online: another refusal of the
    // token ends the sign-in instead of refreshing again.
    bool m_refreshedRefusedToken = false;

    Cancellation m_pingTimer;
    Cancellation m_renewTimer;
    Cancellation m_handshakeTimer;
    // The wait before the next reconnect; cancelled whenever the epoch moves.
    Cancellation m_reconnectWait;
};
