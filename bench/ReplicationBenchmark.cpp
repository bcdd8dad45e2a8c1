#include "CoreApplication.h"
#include "JournalTurns.h"
#include "Median.h"
#include "client/async/Clock.h"
#include "host/channel/MaskedTextFrame.h"
#include "host/channel/Wire.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/AgentSession.h"
#include "host/session/JournalDigest.h"
#include "host/session/JournalRead.h"
#include "host/session/SessionHost.h"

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

// A socket's connection that takes every byte and keeps none.
class Discarding final : public QIODevice
{
public:
    Discarding() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        benchmark::DoNotOptimize(data);
        return size;
    }
};

// What the channel does with a frame's text before the socket's connection takes it: one masked
// frame written to it.
qsizetype socketBytes(QByteArray text)
{
    static Discarding connection;
    const qsizetype size = text.size();
    MaskedTextFrame::write(connection, std::move(text), 0x8a3c51f7);
    return size;
}

// The raw JSON value of a member that follows "data" in an encoded frame: looked for from the
// end, since the Base64 before it holds no quotes.
QByteArrayView memberAfterData(const QByteArray& text, QByteArrayView key)
{
    const qsizetype at = text.lastIndexOf('"' + key.toByteArray() + "\":");
    if (at < 0)
        return {};
    const qsizetype from = at + key.size() + 3;
    qsizetype end = from;
    while (end < text.size() && text[end] != ',' && text[end] != '}')
        ++end;
    return QByteArrayView(text).sliced(from, end - from);
}

// A host whose channel agreed replication and encodes every frame as the channel would, then
// drops it, noting where the last replicate frame's body started.
class QuietHost final : public SessionHost
{
public:
    void send(const QJsonObject& frame) override
    {
        socketBytes(Wire::encode(frame, Wire::protocolVersion).toUtf8());
    }
    // Replicate frames come encoded; the channel frames their text as it is.
    void sendEncoded(QByteArray text) override
    {
        lastMode = memberAfterData(text, "mode").toByteArray();
        lastOffset = memberAfterData(text, "offset").toLongLong();
        const bool last = memberAfterData(text, "last") == "true";
        socketBytes(std::move(text));
        if (last)
            lastFrameAt = std::chrono::steady_clock::now();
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

    QByteArray lastMode;
    qint64 lastOffset = -1;
    // When the last frame of a pass was handed to the channel.
    std::chrono::steady_clock::time_point lastFrameAt;

private:
    QTemporaryDir m_root;
};

// Vudi's acknowledgement of everything hashed into `held`.
QJsonObject acknowledging(const JournalDigest& held)
{
    return {{QStringLiteral("generation"), 0},
            {QStringLiteral("offset"), held.offset()},
            {QStringLiteral("sha256"), held.hex()}};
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

// Append passes over a journal of range(0) MiB that grows by range(1) KiB of lines before each
// pass, as the agent writes a turn: the part Vudi holds is hashed again from the file, and only
// the added lines are sent. The time is the pass, from the agent's event to the last frame handed
// to the channel; beside it, SHA-256 over the journal as the pass found it, in the same run, and
// the acknowledgement that follows each pass (which saves the session's record). The ratios are
// of the median hash to the median pass; the first passes, which start the pool's threads, weigh
// in the mean beside them.
void appendToAGrowingJournal(benchmark::State& state)
{
    ensureCoreApplication();
    QuietHost host;
    SessionMeta meta;
    meta.chatId = QStringLiteral("chat-1");
    meta.mode = QStringLiteral("direct");
    AgentSession session(host, meta, true);
    const QByteArray journal = JournalTurns::lines(state.range(0) * 1024);
    QFile file(session.dir() + QStringLiteral("/session.jsonl"));
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("journal not writable");
    file.write(journal);
    file.flush();
    session.resume({0, 0}, {0, 0, QString()});
    settle(session);
    JournalDigest held;
    held.add(journal);
    session.replicated(acknowledging(held));
    settle(session);
    const QByteArray growth = JournalTurns::lines(state.range(1));
    const QJsonObject turnEnd{{QStringLiteral("type"), QStringLiteral("turn_end")}};
    Seconds passes{};
    Seconds hashing{};
    std::vector<double> passTimes;
    std::vector<double> hashTimes;
    QByteArray written = journal;
    std::vector<double> acks;
    qint64 sentBytes = 0;
    for (auto _ : state) {
        file.write(growth);
        file.flush();
        host.lastMode.clear();
        const auto begin = std::chrono::steady_clock::now();
        session.event(QStringLiteral("turn_end"), turnEnd);
        settle(session);
        const Seconds pass = host.lastFrameAt - begin;
        state.SetIterationTime(pass.count());
        passes += pass;
        if (host.lastMode != "\"append\"" || host.lastOffset != held.offset()) {
            state.SkipWithError("a pass did not append what the journal gained");
            break;
        }
        sentBytes += growth.size();
        written += growth;
        const Seconds hash = sha256Time(written);
        hashing += hash;
        passTimes.push_back(pass.count());
        hashTimes.push_back(hash.count());

        held.add(growth);
        const QJsonObject ack = acknowledging(held);
        const auto acked = std::chrono::steady_clock::now();
        session.replicated(ack);
        settle(session);
        acks.push_back(Seconds(std::chrono::steady_clock::now() - acked).count() * 1000);
    }
    const double added = double(growth.size());
    state.SetBytesProcessed(sentBytes);
    state.counters["sent_MBps"] = added / median(passTimes) / 1e6;
    state.counters["sha256_MBps"] = double(written.size()) / median(hashTimes) / 1e6;
    state.counters["ratio"] = median(hashTimes) / median(passTimes);
    state.counters["mean_ratio"] = hashing.count() / passes.count();
    state.counters["ack_ms"] = median(acks);
}
BENCHMARK(appendToAGrowingJournal)
    ->Args({16, 64})
    ->Args({64, 64})
    ->Args({64, 1024})
    ->Iterations(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The two halves of a pass that appends range(0) KiB of lines after 16 MiB Vudi holds, apart:
// reading the lines and hashing the part before them (off the host's thread), beside SHA-256
// over that part; and cutting the lines into replicate frames with the frames the channel gives
// the socket's connection, beside SHA-256 over the lines.
class AddedLines
{
public:
    explicit AddedLines(qint64 kibibytes)
    {
        before = JournalTurns::lines(16 * 1024);
        added = JournalTurns::lines(kibibytes);
        path = m_dir.path() + QStringLiteral("/session.jsonl");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("journal not writable");
        file.write(before);
        file.write(added);
        file.close();
        JournalDigest held;
        held.add(before);
        request = {path, {0, held.offset(), held.hex()}, true};
    }

    QByteArray before;
    QByteArray added;
    QString path;
    JournalRead::Request request;

private:
    QTemporaryDir m_dir;
};

void reportAgainstSha256(benchmark::State& state, qint64 bytes, Seconds took, Seconds hashing)
{
    state.SetBytesProcessed(bytes);
    state.counters["MBps"] = double(bytes) / took.count() / 1e6;
    state.counters["sha256_MBps"] = double(bytes) / hashing.count() / 1e6;
    state.counters["ratio"] = hashing.count() / took.count();
}

void readAnAppendPass(benchmark::State& state)
{
    const AddedLines lines(state.range(0));
    Seconds took{};
    Seconds hashing{};
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        const JournalRead read = JournalRead::take(lines.request);
        const Seconds once = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(once.count());
        took += once;
        if (read.body.size() != lines.added.size()) {
            state.SkipWithError("the read did not take what the journal gained");
            break;
        }
        hashing += sha256Time(lines.before);
    }
    reportAgainstSha256(state, state.iterations() * lines.before.size(), took, hashing);
}
BENCHMARK(readAnAppendPass)->Arg(64)->Arg(4096)->UseManualTime()->Unit(benchmark::kMillisecond);

void cutTheAddedLinesIntoFrames(benchmark::State& state)
{
    const AddedLines lines(state.range(0));
    const QJsonObject head =
        JournalTurns::appendHead(lines.request.replica.offset, lines.request.replica.sha256);
    Seconds took{};
    Seconds hashing{};
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        qsizetype bytes = 0;
        for (QByteArray& text :
             Wire::encodedChunks(lines.added, head, Wire::maxChunkBytes, Wire::protocolVersion))
            bytes += socketBytes(std::move(text));
        benchmark::DoNotOptimize(bytes);
        const Seconds once = std::chrono::steady_clock::now() - begin;
        state.SetIterationTime(once.count());
        took += once;
        hashing += sha256Time(lines.added);
    }
    reportAgainstSha256(state, state.iterations() * lines.added.size(), took, hashing);
}
BENCHMARK(cutTheAddedLinesIntoFrames)
    ->Arg(64)
    ->Arg(4096)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
