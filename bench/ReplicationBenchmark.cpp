#include "client/async/Clock.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/AgentSession.h"
#include "host/session/SessionHost.h"
#include "host/signing/Sha256Hex.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <openssl/evp.h>
#include <stdexcept>
#include <vector>

namespace {

using Seconds = std::chrono::duration<double>;

// A host whose channel agreed replication and swallows every frame, counting the journal bytes
// the replicate frames carry.
class QuietHost final : public SessionHost
{
public:
    void send(const QJsonObject& frame) override
    {
        if (frame.value(QLatin1String("type")).toString() != QLatin1String("replicate"))
            return;
        // The length of base64 text tells its bytes without decoding them.
        const QString data = frame.value(QLatin1String("data")).toString();
        const qsizetype padding = data.endsWith(QLatin1String("==")) ? 2
                                  : data.endsWith(QLatin1Char('='))  ? 1
                                                                     : 0;
        replicated += data.size() / 4 * 3 - padding;
        lastMode = frame.value(QLatin1String("mode")).toString();
    }
    bool replicates() const override { return true; }
    void refuse(const std::optional<QString>&, const QString&, const QString&) override {}
    std::optional<HostError> allowed(const QString&, bool) const override { return std::nullopt; }
    void publish() override {}
    QString home() const override { return m_root.path(); }
    Clock& clock() override { return Clock::system(); }
    void enterKeys(Session&, const QString&, const QString&) override {}
    void unregister(Session&) override {}
    std::optional<quint16> gatewayPort() const override { return std::nullopt; }
    VudiLink& link() override { throw std::logic_error("no link"); }
    QCoro::Task<PiRuntime> runtime() override { throw std::logic_error("no runtime"); }
    QCoro::Task<QString> extensionPath() override { throw std::logic_error("no extension"); }
    QCoro::Task<void> syncFolders() override { co_return; }

    qint64 replicated = 0;
    QString lastMode;

private:
    QTemporaryDir m_root;
};

QJsonObject acknowledging(const QByteArray& held)
{
    return {{QStringLiteral("generation"), 0},
            {QStringLiteral("offset"), qint64(held.size())},
            {QStringLiteral("sha256"), sha256Hex(held)}};
}

// Runs the event loop until the session's journal read, made off this thread, has come back.
void settle(const AgentSession& session)
{
    while (session.readingJournal())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The yardstick: OpenSSL's SHA-256 through EVP over `bytes`, as `openssl speed -evp sha256`.
Seconds sha256Time(const QByteArray& bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const auto begin = std::chrono::steady_clock::now();
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), out, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    benchmark::DoNotOptimize(out);
    return std::chrono::steady_clock::now() - begin;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Append passes over a journal of range(0) MiB that grows by range(1) KiB of lines before each
// pass, as the agent writes a turn: only the added lines are read, hashed and sent. The time is
// the pass, from the agent's event to the last frame handed to the channel; beside it, SHA-256
// over the same added bytes in the same run, and the acknowledgement that follows each pass
// (which saves the session's record).
void appendToAGrowingJournal(benchmark::State& state)
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "benchmarks";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    QuietHost host;
    SessionMeta meta;
    meta.chatId = QStringLiteral("chat-1");
    meta.mode = QStringLiteral("direct");
    AgentSession session(host, meta, true);
    const QByteArray line = QByteArray(1023, 'j') + '\n';
    QByteArray journal;
    while (journal.size() < state.range(0) * 1024 * 1024)
        journal += line;
    QFile file(session.dir() + QStringLiteral("/session.jsonl"));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("journal not writable");
    file.write(journal);
    file.flush();
    session.resume({0, 0}, {0, 0, QString()});
    settle(session);
    session.replicated(acknowledging(journal));
    settle(session);
    const QByteArray growth = line.repeated(int(state.range(1)));
    const QJsonObject turnEnd{{QStringLiteral("type"), QStringLiteral("turn_end")}};
    Seconds passes{};
    Seconds hashing{};
    std::vector<double> acks;
    host.replicated = 0;
    for (auto _ : state) {
        journal += growth;
        file.write(growth);
        file.flush();
        const auto begin = std::chrono::steady_clock::now();
        session.event(QStringLiteral("turn_end"), turnEnd);
        settle(session);
        const Seconds pass = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(pass.count());
        passes += pass;
        hashing += sha256Time(growth);

        const auto acked = std::chrono::steady_clock::now();
        session.replicated(acknowledging(journal));
        settle(session);
        acks.push_back(Seconds(std::chrono::steady_clock::now() - acked).count() * 1000);
    }
    if (host.lastMode != QLatin1String("append") ||
        host.replicated != qint64(state.iterations()) * growth.size())
        state.SkipWithError("the passes did not append exactly what the journal gained");
    const double sent = double(host.replicated) / passes.count();
    const double sha256 = double(host.replicated) / hashing.count();
    state.SetBytesProcessed(host.replicated);
    state.counters["sent_MBps"] = sent / 1e6;
    state.counters["sha256_MBps"] = sha256 / 1e6;
    state.counters["ratio"] = sent / sha256;
    state.counters["ack_ms"] = median(acks);
}
BENCHMARK(appendToAGrowingJournal)
    ->Args({16, 64})
    ->Args({64, 64})
    ->Args({64, 1024})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
