// What the gateway adds to an agent's model call on loopback: the same request made directly to
// a model server and through the gateway, in the same run. A small call is timed whole, per
// call; a stream is timed per event, from the server's write of the event to the agent's read of
// its end, directly, through a bare relay thread (the least any relay adds) and through the
// gateway. Each prints its ratio to the direct path.
#include "BareRelay.h"
#include "CoreApplication.h"
#include "client/async/Clock.h"
#include "host/gateway/Gateway.h"
#include "host/gateway/KeyHolder.h"
#include "host/gateway/RemoteCalls.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

const QByteArray smallAnswer =
    R"({"id":"c1","object":"chat.completion","choices":[{"message":{"content":"ok"}}]})";
constexpr int streamEvents = 64;
// An event the size of a streamed token's: its stamp (the server's steady clock when it wrote
// the event, in nanoseconds, 20 digits) is written into it in place.
constexpr qsizetype eventSize = 256;
constexpr qsizetype stampWidth = 20;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch())
        .count();
}

// A model server that keeps connections open: a small JSON answer, or with "stream" in the
// body a chunked stream whose next event goes out when the benchmark asks for it, so that each
// event is timed alone.
class ModelServer : public QTcpServer
{
public:
    ModelServer()
    {
        const QByteArray event = "data: " + QByteArray(stampWidth, '0') + ' ' +
                                 QByteArray(eventSize - 6 - stampWidth - 1 - 2, 'e') + "\n\n";
        m_chunk = QByteArray::number(event.size(), 16) + "\r\n" + event + "\r\n";
        m_stampAt = m_chunk.indexOf("data: ") + 6;
        m_small = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(smallAnswer.size()) + "\r\n\r\n" + smallAnswer;
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket,
                        [this, socket, buffer] { serve(*socket, *buffer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The next `count` events of the stream being served, back to back, each stamped as it is
    // written.
    void sendEvents(int count)
    {
        if (!m_streaming)
            return;
        for (int event = 0; event < count; ++event) {
            const QByteArray stamp = QByteArray::number(nowNs()).rightJustified(stampWidth, '0');
            std::copy(stamp.begin(), stamp.end(), m_chunk.begin() + m_stampAt);
            m_streaming->write(m_chunk);
            m_streaming->flush();
        }
    }

    void endStream()
    {
        if (!m_streaming)
            return;
        m_streaming->write("0\r\n\r\n");
        m_streaming->flush();
        if (m_closeAfterStream)
            m_streaming->disconnectFromHost();
        m_streaming = nullptr;
    }

private:
    void serve(QTcpSocket& socket, QByteArray& buffer)
    {
        buffer += socket.readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd).toLower();
            const qsizetype mark = head.indexOf("content-length:");
            const qsizetype length =
                mark < 0 ? 0
                         : head.mid(mark + 15, head.indexOf("\r\n", mark) - mark - 15)
                               .trimmed()
                               .toLongLong();
            if (buffer.size() < headEnd + 4 + length)
                return;
            const bool stream = buffer.mid(headEnd + 4, length).contains("stream");
            const bool close = head.contains("connection: close");
            buffer.remove(0, headEnd + 4 + length);
            if (stream) {
                m_streaming = &socket;
                m_closeAfterStream = close;
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n");
                socket.flush();
                return;
            }
            socket.write(m_small);
            socket.flush();
            if (close)
                socket.disconnectFromHost();
        }
    }

    QByteArray m_chunk;
    qsizetype m_stampAt = 0;
    QByteArray m_small;
    QPointer<QTcpSocket> m_streaming;
    bool m_closeAfterStream = false;
};

class NoSecrets final : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString, QString, Unlock) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString, QByteArray, QString) override { co_return; }
    QCoro::Task<void> remove(QString, QString) override { co_return; }
    QCoro::Task<void> unlocked(QString, QString, Cancellation) override { co_return; }
};

class Offline final : public RemoteCalls
{
public:
    bool online() const override { return false; }
    void send(const QJsonObject&) override {}
};

class Session final : public KeyHolder
{
public:
    QString chatId() const override { return QStringLiteral("chat-1"); }
    qint64 generation() const override { return 1; }
};

const QString modelKey = QStringLiteral("vmk-benchmark");

// The model server on a thread of its own, as Vudi is another process; the gateway on another,
// as the host runs it. The benchmark's requests come from its own thread over plain sockets,
// like an agent's.
struct Stage
{
    Stage()
    {
        ensureCoreApplication();
        serverAnchor.moveToThread(&serverThread);
        hostAnchor.moveToThread(&hostThread);
        serverThread.start();
        hostThread.start();
        QMetaObject::invokeMethod(
            &serverAnchor, [this] { buildServer(); }, Qt::BlockingQueuedConnection);
        QMetaObject::invokeMethod(
            &hostAnchor, [this] { buildGateway(); }, Qt::BlockingQueuedConnection);
        relay = std::make_unique<BareRelay>(modelPort);
    }

    void buildServer()
    {
        server = new ModelServer();
        if (!server->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("the model server cannot listen");
        modelPort = server->serverPort();
    }

    void buildGateway()
    {
        HostState state(QStringLiteral("http://127.0.0.1:%1").arg(modelPort), InstallationKey());
        state.deviceId = QStringLiteral("device-1");
        state.accessToken = QStringLiteral("access-1");
        state.refreshToken = QStringLiteral("refresh-1");
        state.accessExpiresAt = QDateTime::currentDateTimeUtc().addYears(1);
        state.confirmedAt = QDateTime::currentDateTimeUtc();
        link = new VudiLink(state, secrets, Clock::system(), false);
        gateway = new Gateway(*link, remote, Clock::system());
        gateway->keys().enter(session, modelKey, QStringLiteral("vik-benchmark"));
        gatewayPort = gateway->port();
    }

    void sendEvents(int count)
    {
        QMetaObject::invokeMethod(
            server, [this, count] { server->sendEvents(count); }, Qt::QueuedConnection);
    }

    void endStream()
    {
        QMetaObject::invokeMethod(
            server, [this] { server->endStream(); }, Qt::QueuedConnection);
    }

    QThread serverThread;
    QThread hostThread;
    QObject serverAnchor;
    QObject hostAnchor;
    NoSecrets secrets;
    Offline remote;
    Session session;
    ModelServer* server = nullptr;
    VudiLink* link = nullptr;
    Gateway* gateway = nullptr;
    std::unique_ptr<BareRelay> relay;
    quint16 modelPort = 0;
    quint16 gatewayPort = 0;

    static Stage& shared()
    {
        // Left running until the process ends: the threads' objects are never torn down.
        static Stage* stage = new Stage();
        return *stage;
    }
};

// The agent's end of one connection, on blocking socket calls.
class Connection
{
public:
    explicit Connection(quint16 port) : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("cannot connect");
        const int noDelay = 1;
        ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { ::close(m_socket); }

    void send(const QByteArray& bytes)
    {
        ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    // Receives once into what was received; false when the peer has closed.
    bool receive()
    {
        char buffer[1 << 16];
        const ssize_t count = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        received.append(buffer, count);
        return true;
    }

    // Until `pattern` has arrived at or after `from`; returns where it ends, or -1 on a close.
    qsizetype receiveUntil(const QByteArray& pattern, qsizetype from = 0)
    {
        for (;;) {
            const qsizetype at = received.indexOf(pattern, from);
            if (at >= 0)
                return at + pattern.size();
            if (!receive())
                return -1;
        }
    }

    void receiveAll()
    {
        while (receive()) {
        }
    }

    QByteArray received;

private:
    int m_socket;
};

QByteArray modelRequest(const QByteArray& body, bool throughGateway, bool close)
{
    QByteArray text = "POST " +
                      QByteArray(throughGateway ? "/v1/chat/completions"
                                                : "/api/voda/device/v1/chat/completions") +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n";
    if (close)
        text += "Connection: close\r\n";
    text += throughGateway ? "Authorization: Bearer " + modelKey.toUtf8() + "\r\n"
                           : QByteArray("Authorization: Bearer access-1\r\n");
    return text + "\r\n" + body;
}

double percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    const size_t at = std::min(values.size() - 1, size_t(double(values.size()) * share));
    std::nth_element(values.begin(), values.begin() + qsizetype(at), values.end());
    return values[at];
}

double microsSince(Steady::time_point begin)
{
    return std::chrono::duration<double, std::micro>(Steady::now() - begin).count();
}

// One small call over a new connection, as an agent makes it; its time in microseconds.
double closedCall(quint16 port, const QByteArray& request)
{
    const Steady::time_point begin = Steady::now();
    Connection connection(port);
    connection.send(request);
    connection.receiveAll();
    if (!connection.received.endsWith(smallAnswer))
        throw std::runtime_error("no answer");
    return microsSince(begin);
}

// Per call: directly to the model server over a new connection (as the agent reaches the
// gateway), directly over a connection kept open, and through the gateway.
void smallCall(benchmark::State& state)
{
    Stage& stage = Stage::shared();
    const QByteArray body = R"({"model":"m","messages":[{"role":"user","content":"hi"}]})";
    const QByteArray direct = modelRequest(body, false, true);
    const QByteArray kept = modelRequest(body, false, false);
    const QByteArray gateway = modelRequest(body, true, false);
    Connection keptOpen(stage.modelPort);
    std::vector<double> directTimes, keptTimes, gatewayTimes;
    for (auto _ : state) {
        directTimes.push_back(closedCall(stage.modelPort, direct));
        const Steady::time_point begin = Steady::now();
        keptOpen.received.clear();
        keptOpen.send(kept);
        if (keptOpen.receiveUntil(smallAnswer) < 0)
            state.SkipWithError("no answer");
        keptTimes.push_back(microsSince(begin));
        gatewayTimes.push_back(closedCall(stage.gatewayPort, gateway));
    }
    const double directMedian = percentile(directTimes, 0.5);
    const double gatewayMedian = percentile(gatewayTimes, 0.5);
    state.counters["direct_us"] = directMedian;
    state.counters["direct_kept_us"] = percentile(keptTimes, 0.5);
    state.counters["gateway_us"] = gatewayMedian;
    state.counters["added_us"] = gatewayMedian - directMedian;
    state.counters["ratio"] = gatewayMedian / directMedian;
}

// Where the next event's stamp starts, once the whole event has arrived.
qsizetype nextEvent(Connection& connection, qsizetype& at)
{
    const qsizetype start = connection.receiveUntil("data: ", at);
    at = start < 0 ? -1 : connection.receiveUntil("\n\n", start);
    if (at < 0)
        throw std::runtime_error("the stream ended early");
    return start;
}

// One stream: each event asked of the server in turn and read whole, its time from the
// server's write to its arrival here added to `times`; then as many events sent back to back,
// their time per event from the first's write to the last's arrival added to `burst`.
void timedStream(Stage& stage, Connection& connection, const QByteArray& request,
                 std::vector<double>& times, std::vector<double>& burst)
{
    connection.received.clear();
    connection.send(request);
    qsizetype at = connection.receiveUntil("\r\n\r\n");
    for (int event = 0; event < streamEvents; ++event) {
        stage.sendEvents(1);
        const qsizetype start = nextEvent(connection, at);
        const qint64 stamp = connection.received.mid(start, stampWidth).toLongLong();
        times.push_back(double(nowNs() - stamp) / 1000.0);
    }
    stage.sendEvents(streamEvents);
    const qint64 first =
        connection.received.mid(nextEvent(connection, at), stampWidth).toLongLong();
    for (int event = 1; event < streamEvents; ++event)
        nextEvent(connection, at);
    burst.push_back(double(nowNs() - first) / 1000.0 / streamEvents);
    stage.endStream();
}

// Per event: directly and through the bare relay, each over a connection kept open, and through
// the gateway (a new agent connection per stream, as the gateway answers one request per
// connection; its connection to the server is kept open).
void streamedCall(benchmark::State& state)
{
    Stage& stage = Stage::shared();
    const QByteArray body = R"({"model":"m","stream":true})";
    const QByteArray direct = modelRequest(body, false, false);
    const QByteArray gateway = modelRequest(body, true, false);
    Connection keptOpen(stage.modelPort);
    Connection relayed(stage.relay->port());
    std::vector<double> directTimes, relayTimes, gatewayTimes, directBurst, relayBurst,
        gatewayBurst;
    for (auto _ : state) {
        timedStream(stage, keptOpen, direct, directTimes, directBurst);
        keptOpen.receiveUntil("0\r\n\r\n");
        timedStream(stage, relayed, direct, relayTimes, relayBurst);
        relayed.receiveUntil("0\r\n\r\n");
        Connection agent(stage.gatewayPort);
        timedStream(stage, agent, gateway, gatewayTimes, gatewayBurst);
        agent.receiveAll();
    }
    const double directMedian = percentile(directTimes, 0.5);
    const double relayMedian = percentile(relayTimes, 0.5);
    const double gatewayMedian = percentile(gatewayTimes, 0.5);
    state.counters["direct_event_us"] = directMedian;
    state.counters["relay_event_us"] = relayMedian;
    state.counters["gateway_event_us"] = gatewayMedian;
    state.counters["direct_event_p99_us"] = percentile(directTimes, 0.99);
    state.counters["relay_event_p99_us"] = percentile(relayTimes, 0.99);
    state.counters["gateway_event_p99_us"] = percentile(gatewayTimes, 0.99);
    state.counters["ratio"] = gatewayMedian / directMedian;
    state.counters["relay_ratio"] = relayMedian / directMedian;
    state.counters["added_event_us"] = gatewayMedian - directMedian;
    state.counters["direct_burst_event_us"] = percentile(directBurst, 0.5);
    state.counters["relay_burst_event_us"] = percentile(relayBurst, 0.5);
    state.counters["gateway_burst_event_us"] = percentile(gatewayBurst, 0.5);
    state.counters["burst_ratio"] = percentile(gatewayBurst, 0.5) / percentile(directBurst, 0.5);
}

} // namespace

BENCHMARK(smallCall)->Name("Gateway/smallCall")->UseRealTime()->MinTime(2.0);
BENCHMARK(streamedCall)->Name("Gateway/streamedCall")->UseRealTime()->MinTime(2.0);
