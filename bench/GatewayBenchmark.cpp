// What the gateway adds to an agent's model call on loopback: the same request made directly to
// a model server and through the gateway, for a small answer (requests per second, median
// latency) and for a stream of server-sent events (bytes per second).
#include "client/async/Clock.h"
#include "host/gateway/Gateway.h"
#include "host/gateway/KeyHolder.h"
#include "host/gateway/RemoteCalls.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray smallAnswer =
    R"({"id":"c1","object":"chat.completion","choices":[{"message":{"content":"ok"}}]})";
constexpr int streamEvents = 1024;
const QByteArray streamEvent = "data: " + QByteArray(1000, 'e') + "\n\n";

// A model server that keeps connections open: a small JSON answer, or with "stream" in the
// body a chunked stream of events.
class ModelServer : public QTcpServer
{
public:
    ModelServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                // Room for a whole stream at once, so that a new connection, as the direct
                // calls make, is not slower to fill than the gateway's reused one.
                socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 << 20);
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket,
                        [socket, buffer] { serve(*socket, *buffer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    static void serve(QTcpSocket& socket, QByteArray& buffer)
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
                QByteArray body;
                const QByteArray chunk =
                    QByteArray::number(streamEvent.size(), 16) + "\r\n" + streamEvent + "\r\n";
                for (int i = 0; i < streamEvents; ++i)
                    body += chunk;
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n" +
                             body + "0\r\n\r\n");
            } else {
                socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Content-Length: " +
                             QByteArray::number(smallAnswer.size()) + "\r\n\r\n" + smallAnswer);
            }
            if (close)
                socket.disconnectFromHost();
        }
    }
};

class NoSecrets final : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString, QString) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<void> write(QString, QString, QByteArray) override { co_return; }
    QCoro::Task<void> remove(QString, QString) override { co_return; }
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

// The model server and the gateway on a thread of their own, as the host runs them; the
// benchmark's requests come from its own thread over plain sockets, like an agent's.
struct Stage
{
    Stage()
    {
        static int argc = 1;
        static char name[] = "benchmarks";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        anchor.moveToThread(&thread);
        thread.start();
        QMetaObject::invokeMethod(
            &anchor, [this] { build(); }, Qt::BlockingQueuedConnection);
    }

    void build()
    {
        server = new ModelServer();
        if (!server->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("the model server cannot listen");
        modelPort = server->serverPort();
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

    QThread thread;
    QObject anchor;
    NoSecrets secrets;
    Offline remote;
    Session session;
    ModelServer* server = nullptr;
    VudiLink* link = nullptr;
    Gateway* gateway = nullptr;
    quint16 modelPort = 0;
    quint16 gatewayPort = 0;

    static Stage& shared()
    {
        // Left running until the process ends: the thread's objects are never torn down.
        static Stage* stage = new Stage();
        return *stage;
    }
};

// One request over a new connection; returns the number of bytes of the whole answer.
qsizetype exchange(quint16 port, const QByteArray& request)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot connect");
    ::send(socket, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    static thread_local std::vector<char> buffer(1 << 16);
    qsizetype total = 0;
    for (;;) {
        const ssize_t count = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        total += count;
    }
    ::close(socket);
    return total;
}

QByteArray modelRequest(const QByteArray& body, bool throughGateway)
{
    QByteArray text = "POST " +
                      QByteArray(throughGateway ? "/v1/chat/completions"
                                                : "/api/voda/device/v1/chat/completions") +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Content-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n";
    text += throughGateway ? "Authorization: Bearer " + modelKey.toUtf8() + "\r\n"
                           : QByteArray("Authorization: Bearer access-1\r\n");
    return text + "\r\n" + body;
}

void smallCall(benchmark::State& state, bool throughGateway)
{
    Stage& stage = Stage::shared();
    const quint16 port = throughGateway ? stage.gatewayPort : stage.modelPort;
    const QByteArray request = modelRequest(
        R"({"model":"m","messages":[{"role":"user","content":"hi"}]})", throughGateway);
    std::vector<double> latencies;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (exchange(port, request) == 0)
            state.SkipWithError("no answer");
        latencies.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin)
                .count());
    }
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2];
    state.counters["requests_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void streamedCall(benchmark::State& state, bool throughGateway)
{
    Stage& stage = Stage::shared();
    const quint16 port = throughGateway ? stage.gatewayPort : stage.modelPort;
    const QByteArray request = modelRequest(R"({"model":"m","stream":true})", throughGateway);
    qint64 bytes = 0;
    for (auto _ : state)
        bytes += exchange(port, request);
    state.SetBytesProcessed(bytes);
}

void directSmall(benchmark::State& state)
{
    smallCall(state, false);
}

void gatewaySmall(benchmark::State& state)
{
    smallCall(state, true);
}

void directStream(benchmark::State& state)
{
    streamedCall(state, false);
}

void gatewayStream(benchmark::State& state)
{
    streamedCall(state, true);
}

} // namespace

BENCHMARK(directSmall)->UseRealTime()->MinTime(2.0);
BENCHMARK(gatewaySmall)->UseRealTime()->MinTime(2.0);
BENCHMARK(directStream)->UseRealTime()->MinTime(2.0);
BENCHMARK(gatewayStream)->UseRealTime()->MinTime(2.0);
