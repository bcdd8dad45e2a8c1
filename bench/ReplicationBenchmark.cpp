#include "client/async/Clock.h"
#include "host/runtime/PiRuntime.h"
#include "host/session/AgentSession.h"
#include "host/session/SessionHost.h"
#include "host/signing/Sha256Hex.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// A host whose channel agreed replication and swallows every frame.
class QuietHost final : public SessionHost
{
public:
    void send(const QJsonObject& frame) override { benchmark::DoNotOptimize(frame.size()); }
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

// One append pass of a journal of range(0) MiB that grew by 64 KiB of lines since Vudi's last
// acknowledgement: only the added lines are read and hashed, after the first pass.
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
    const QByteArray growth = line.repeated(64);
    qint64 appended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QJsonObject ack = acknowledging(journal);
        journal += growth;
        file.write(growth);
        file.flush();
        appended += growth.size();
        state.ResumeTiming();
        session.replicated(ack);
        settle(session);
    }
    state.SetBytesProcessed(appended);
}
BENCHMARK(appendToAGrowingJournal)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace
