/*
 * Starts the agent process for a session. startEngine detaches prepare, which waits out the
 * restart delay, collects the runtime and extension from the host, and passes them to launch;
 * launch assigns a new generation, keys and engine number, writes the agent's files, starts the
 * process and begins the handshake. Raising m_launchToken elsewhere abandons a prepare at its next
 * check. Failures on the way go through failStart, which fails the queued prompts and publishes
 * the status.
 */
#include "host/session/AgentSession.h"

#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "host/Logging.h"
#include "host/runtime/PiRuntime.h"
#include "host/runtime/ProcessTable.h"
#include "host/session/AgentFiles.h"
#include "host/session/PiInput.h"
#include "host/session/SessionHost.h"
#include "host/store/HostPaths.h"

#include <QProcessEnvironment>
#include <QUuid>
#include <csignal>

namespace {

QString unstarted(const QString& reason)
{
    return QStringLiteral("Pi could not start: ") + reason;
}

// A write to an agent that has closed its input must fail, not end the host.
void ignoreBrokenPipes()
{
    // The static initializer runs once per process, which is enough because a signal's disposition
    // is process-wide.
    static const bool ignored = [] {
        ::signal(SIGPIPE, SIG_IGN);
        return true;
    }();
    Q_UNUSED(ignored);
}

} // namespace

void AgentSession::startEngine()
{
    // At most one start or process exists at a time. m_starting stays set across all of prepare's
    // waits, so every way out of a start has to clear it.
    if (m_starting || m_cleaning || m_process)
        return;
    m_starting = true;
    runDetached(prepare(m_launchToken), QStringLiteral("agent start"));
}

// Doubles per failure: 3 failed starts give 1 << 2, four times firstRestartDelay, cut to
// longestRestartDelay. Capping the count at 6 keeps the factor at 32 or less, so the shift cannot
// overflow.
std::chrono::milliseconds AgentSession::restartDelay(int failedStarts)
{
    if (failedStarts <= 0)
        return std::chrono::milliseconds(0);
    // By the sixth the longest wait is reached anyway.
    const std::chrono::milliseconds doubled =
        firstRestartDelay * (1 << (std::min(failedStarts, 6) - 1));
    return std::min<std::chrono::milliseconds>(doubled, longestRestartDelay);
}

QCoro::Task<void> AgentSession::prepare(qint64 token)
{
    // A local copy, because the session may be destroyed while this coroutine is suspended. After
    // each wait, life must be tested before m_launchToken, which is a member and may no longer
    // exist.
    const Cancellation life = m_life;
    if (const std::chrono::milliseconds wait = restartDelay(m_failedStarts); wait.count() > 0) {
        try {
            co_await m_host.clock().sleep(wait, life);
        } catch (const Cancelled&) {
            co_return;
        }
        if (token != m_launchToken)
            co_return;
    }
    // Errors are only stored here and acted on after the check below, so that an abandoned attempt
    // cannot fail the prompts of a newer one.
    std::optional<QString> failure;
    PiRuntime runtime;
    QString extension;
    try {
        runtime = co_await m_host.runtime();
        if (life.isCancelled() || token != m_launchToken)
            co_return;
        extension = co_await m_host.extensionPath();
        if (life.isCancelled() || token != m_launchToken)
            co_return;
        co_await m_host.syncFolders();
    } catch (const HostError& error) {
        failure = error.message();
    } catch (const VudiError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (life.isCancelled() || token != m_launchToken)
        co_return;
    if (failure) {
        failStart(*failure);
        co_return;
    }
    // Evaluated after the waits, so prompts added meanwhile count as well.
    const bool tavro = std::any_of(m_prompts.cbegin(), m_prompts.cend(),
                                   [](const Prompt& prompt) { return prompt.tavro; });
    if (const auto refused = refusal(tavro)) {
        m_starting = false;
        failQueued(refused->code(), refused->message());
        // Without this the status would keep showing the session as starting.
        m_host.publish();
        co_return;
    }
    launch(runtime, extension);
}

void AgentSession::launch(const PiRuntime& runtime, const QString& extension)
{
    // The new generation exceeds both the saved one and the journal's last: saved 4 and journal 6
    // give 7. A launch that fails further down has still used its number up.
    const qint64 newest = m_journal.empty() ? 0 : m_journal.back().generation;
    m_meta.generation = std::max(m_meta.generation, newest) + 1;
    trySave();
    const qint64 generation = m_meta.generation;
    m_keys = {QLatin1String(modelKeyPrefix) + secret(),
              QLatin1String(internalKeyPrefix) + secret()};
    // The output handlers capture this number and compare it with m_engine, which drops output of
    // a process that a later launch replaced.
    const qint64 engine = ++m_engine;
    // Taken before the agent starts, so that none of its processes shows an earlier start.
    m_launch = LaunchMark{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(),
                          ProcessTable::system().now()};
    const LaunchMark launch = m_launch;

    const std::optional<quint16> port = m_host.gatewayPort();
    if (!port) {
        failStart(unstarted(QStringLiteral("this computer's loopback gateway is not open.")));
        return;
    }
    QString folder;
    try {
        folder = HostPaths::directory(m_dir + QStringLiteral("/pi"));
        AgentFiles::write(folder, config(), *port, m_keys.model);
    } catch (const HostError& error) {
        failStart(unstarted(error.message()));
        return;
    } catch (const std::exception& error) {
        failStart(unstarted(QString::fromLocal8Bit(error.what())));
        return;
    }

    ignoreBrokenPipes();
    // m_processes is both the parent and the connection context, so destroying it also removes the
    // handlers that capture this.
    auto* process = new QProcess(m_processes.get());
    process->setProgram(runtime.node);
    process->setArguments(
        AgentFiles::arguments(runtime.entry(), journalPath(), config(), extension));
    process->setWorkingDirectory(m_meta.cwd);
    process->setProcessEnvironment(AgentFiles::environment(QProcessEnvironment::systemEnvironment(),
                                                           folder, *port, launch.marker));

    QObject* context = m_processes.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, context, [this, process, engine] {
        // Read even when stale, so the pipe is drained either way.
        const QByteArray data = process->readAllStandardOutput();
        if (engine == m_engine)
            read(data);
    });
    m_stderrTail.clear();
    QObject::connect(process, &QProcess::readyReadStandardError, context, [this, process, engine] {
        const QByteArray data = process->readAllStandardError();
        if (engine != m_engine)
            return;
        m_stderrTail.append(data);
        // Cutting to half the limit avoids trimming on every read: 8000 bytes plus 300 become the
        // last 4096.
        if (m_stderrTail.size() > 8192)
            m_stderrTail = m_stderrTail.right(4096);
    });
    // Generation and launch mark are captured by value, since the members may describe a newer
    // launch by the time this process finishes.
    QObject::connect(process, &QProcess::finished, context, [this, process, generation, launch] {
        exited(process, generation, launch);
        process->deleteLater();
    });

    // A partial line left by the previous agent would otherwise be glued to the first line of this
    // one.
    m_buffer.clear();
    m_ending = false;
    m_handshakeFailed = false;
    process->start();
    // -1 means no time limit: this blocks until the process has started or failed.
    if (!process->waitForStarted(-1)) {
        const QString reason = process->errorString();
        // Disconnected first, so that no handler such as exited runs for a process that never
        // started.
        process->disconnect(context);
        process->deleteLater();
        failStart(unstarted(reason));
        return;
    }

    // The input must be in place before the handshake, because write drops commands while m_input
    // is null.
    m_process = process;
    m_input = std::make_shared<PiInput>(process);
    m_host.enterKeys(*this, m_keys.model, m_keys.internal);
    qCInfo(lcSession).noquote() << "agent of chat" << m_meta.chatId << "started, generation"
                                << generation << "pid" << process->processId();
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("engine_started")},
        {QStringLiteral("pid"), process->processId()},
        {QStringLiteral("containment"), QStringLiteral("none")},
    });
    handshake(engine);
}

// Leaves m_failedStarts as it is, so such a failure does not itself lengthen the restart delay.
void AgentSession::failStart(const QString& message)
{
    qCWarning(lcSession).noquote()
        << "agent of chat" << m_meta.chatId << "did not start:" << message;
    m_starting = false;
    m_lastError = message;
    failQueued(QStringLiteral("engine_failed"), message);
    m_host.publish();
}

// Unlike failStart, this neither clears m_starting nor publishes.
void AgentSession::giveUpStarting(const QString& reason)
{
    // Not the reason itself: the agent's error output can quote the prompt.
    qCWarning(lcSession).noquote() << "agent of chat" << m_meta.chatId << "ended" << m_failedStarts
                                   << "times in a row before it was ready";
    m_lastError = reason;
    failQueued(QStringLiteral("engine_failed"), reason);
}
