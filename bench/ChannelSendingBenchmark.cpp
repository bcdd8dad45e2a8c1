#include "CoreApplication.h"
#include "JournalTurns.h"
#include "host/channel/MaskedTextFrame.h"
#include "host/channel/Wire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using Seconds = std::chrono::duration<double>;

// A WebSocket connected over loopback (plain TCP) to a server in the same thread, which counts
// the text messages it got.
struct LoopbackPair
{
    LoopbackPair() : server(QStringLiteral("bench"), QWebSocketServer::NonSecureMode)
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("the server cannot listen");
        QObject::connect(&server, &QWebSocketServer::newConnection, [this] {
            peer.reset(server.nextPendingConnection());
            QObject::connect(peer.get(), &QWebSocket::textMessageReceived,
                             [this](const QString& text) {
                                 ++received;
                                 receivedBytes += text.size();
                             });
        });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
        waitFor([this] { return peer && client.state() == QAbstractSocket::ConnectedState; });
        transport = client.findChild<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly);
        if (!transport)
            throw std::runtime_error("the socket has no connection");
    }

    template <typename Done> static void waitFor(Done done)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.hasExpired(10'000))
                throw std::runtime_error("the loopback socket stalled");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    }

    QWebSocketServer server;
    QWebSocket client;
    std::unique_ptr<QWebSocket> peer;
    QTcpSocket* transport = nullptr;
    qint64 received = 0;
    qint64 receivedBytes = 0;
};

// Replicate frames of a range(0) KiB pass handed to the socket's connection: by the channel, each
// text masked where it lies behind a header of its own, and, as the reference in the same run, by
// QWebSocket::sendTextMessage, which takes UTF-16. Only the hand-over is timed (the connection's
// buffer takes the bytes); the server then drains them untimed.
void handAPassToTheSocket(benchmark::State& state)
{
    ensureCoreApplication();
    LoopbackPair pair;
    const QByteArray added = JournalTurns::lines(state.range(0));
    const QJsonObject head =
        JournalTurns::appendHead(64 * 1024 * 1024, QString(64, QLatin1Char('0')));
    const QList<QByteArray> texts =
        Wire::encodedChunks(added, head, Wire::maxChunkBytes, Wire::protocolVersion);
    qint64 textBytes = 0;
    for (const QByteArray& text : texts)
        textBytes += text.size();

    const auto drained = [&pair](qint64 messages) {
        LoopbackPair::waitFor([&] { return pair.received == messages; });
    };
    Seconds channel{};
    Seconds qt{};
    qint64 messages = 0;
    for (auto _ : state) {
        // The channel gets each text as its only copy, fresh from the encoder.
        QList<QByteArray> owned;
        for (const QByteArray& text : texts)
            owned.append(QByteArray(text.constData(), text.size()));
        auto begin = std::chrono::steady_clock::now();
        for (QByteArray& text : owned)
            MaskedTextFrame::write(*pair.transport, std::move(text), 0x8a3c51f7);
        const Seconds once = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(once.count());
        channel += once;
        messages += texts.size();
        drained(messages);

        begin = std::chrono::steady_clock::now();
        for (const QByteArray& text : texts)
            pair.client.sendTextMessage(QString::fromUtf8(text));
        qt += std::chrono::steady_clock::now() - begin;
        messages += texts.size();
        drained(messages);
    }
    if (pair.receivedBytes != 2 * textBytes * state.iterations())
        state.SkipWithError("the server did not get the texts sent");
    const double bytes = double(added.size()) * double(state.iterations());
    state.SetBytesProcessed(qint64(bytes));
    state.counters["MBps"] = bytes / channel.count() / 1e6;
    state.counters["qt_MBps"] = bytes / qt.count() / 1e6;
    state.counters["ratio"] = qt.count() / channel.count();
}
BENCHMARK(handAPassToTheSocket)
    ->Arg(1024)
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
