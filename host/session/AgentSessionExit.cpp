/*
 * Deals with the end of the agent's process and of the session. end() asks the process to go and
 * killLater() forces it; exited() then resets the state, fails the waiting calls, expires the open
 * questions and sweeps up what the launch left behind. Not until that sweep is done does it run
 * m_afterExit and call deliver(), which may start a new agent. Launches whose sweep did not come
 * out empty stay in m_unresolved, and shutdown() checks them once more.
 */
#include "host/session/AgentSession.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "host/Logging.h"
#include "host/runtime/Sweep.h"
#include "host/session/PiInput.h"
#include "host/session/SessionHost.h"

#include <csignal>
#include <qcorotimer.h>

namespace {

// Runs off the caller's stack, so that `done` always comes from the event loop: a turn of the
// loop first, as a clock's wait of nothing ends at once.
QCoro::Task<void> sweeping(LaunchMark launch, std::optional<int> keep, Cancellation life,
                           AgentSession::SweepDone done)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // Tested again after the sweep: the session may end during either wait, and `done` holds a
    // pointer to it.
    if (life.isCancelled())
        co_return;
    const Sweep::Result result = co_await Sweep::sweep(std::move(launch), keep);
    if (!life.isCancelled())
        done(result.empty, result.killed);
}

} // namespace

void AgentSession::exited(QProcess* process, qint64 generation, const LaunchMark& launch)
{
    // Ignores a process that is no longer the current one, and a second report of the same exit,
    // since m_process is cleared below.
    if (!m_process || m_process != process)
        return;
    const QString tail = QString::fromUtf8(m_stderrTail.right(1000));
    const bool signalled = process->exitStatus() == QProcess::CrashExit;
    // After a crash the code is the number of the signal that ended the process.
    const int status = process->exitCode();
    // Both flags are read and cleared together, so they can't colour the exit of the next process.
    const bool asked = std::exchange(m_ending, false);
    const bool handshakeFailed = std::exchange(m_handshakeFailed, false);
    // Never ready, and not ended by a stop, a shutdown or the host: the agent could not start.
    const bool failedStart = !m_ready && (!asked || handshakeFailed);
    // A warning for the ends that count as failures below; never the agent's error output,
    // which can quote the prompt.
    const char* end = signalled ? "ended by signal" : "exited with code";
    if (asked || (!m_running && status == 0))
        qCInfo(lcSession).noquote() << "agent of chat" << m_meta.chatId << end << status;
    else
        qCWarning(lcSession).noquote() << "agent of chat" << m_meta.chatId << end << status;

    // The state is reset before the waiting calls are answered, because their callbacks reach
    // settle() and deliver(), which must not see the dead process as ready.
    m_process.clear();
    m_input.reset();
    m_ready = false;
    m_starting = false;
    m_cleaning = true;
    m_host.unregister(*this);

    // Has the shape of a failed reply from the agent, so settle() treats a lost process like a
    // refused prompt.
    const QJsonObject gone{
        {QStringLiteral("type"), QStringLiteral("response")},
        {QStringLiteral("success"), false},
        {QStringLiteral("error"), QStringLiteral("Pi exited.")},
    };
    // Swapped out first, so that a call made from one of these answers lands in a fresh list.
    for (const Waiting& waiting : std::exchange(m_waiting, {})) {
        waiting.timeout.cancel();
        waiting.answer(gone);
    }

    const QString failure =
        QStringLiteral("Pi exited (") + QString::number(status) + QStringLiteral("). ") + tail;
    // Why the agent could not start; the handshake's own text says best why it ended one.
    std::optional<QString> startFailure;
    // With status 1 the general text is "Pi exited (1). " and the end of the error output.
    if (failedStart)
        startFailure = handshakeFailed && m_lastError ? *m_lastError : failure;
    // An end the host asked for is no failure, whatever status the agent gives on its way out.
    if (!m_lastError && !asked && (m_running || status != 0))
        m_lastError = failure;
    // Cleared after the log and the error check above, which both need to know if a run was cut
    // short.
    m_running = false;

    // keys() returns a copy, so removing entries inside the loop does no harm.
    for (const QString& id : m_questions.keys()) {
        m_questions.remove(id);
        note(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("question_resolved")},
            {QStringLiteral("id"), id},
            {QStringLiteral("outcome"), QStringLiteral("expired")},
            {QStringLiteral("by"), QStringLiteral("host")},
            {QStringLiteral("reason"), QStringLiteral("engine_exited")},
        });
        // The expired outcome makes answer() reply "invalid" to a late answer.
        resolve(id, Resolution{QString(), QStringLiteral("expired"), QStringLiteral("host"),
                               std::nullopt});
    }

    const QString reason = signalled ? QStringLiteral("signal") : QStringLiteral("exit");
    sweep(launch, std::nullopt,
          [this, generation, launch, reason, status, startFailure](bool clean, int killed) {
              if (!clean)
                  m_unresolved.insert(launch.marker, launch);
              // Noted under the generation of the process that ended, which is passed in rather
              // than read from m_meta.
              note(
                  QJsonObject{
                      {QStringLiteral("type"), QStringLiteral("engine_exited")},
                      {QStringLiteral("reason"), reason},
                      {QStringLiteral("voda"), status},
                      {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
                      {QStringLiteral("empty"), clean},
                  },
                  generation);
              // Cleared before the actions and deliver() run, so they find the cleanup finished.
              m_cleaning = false;
              for (const SweepDone& action : std::exchange(m_afterExit, {}))
                  action(clean, killed);
              // The order of the tests matters: a failed start is counted even when no prompt is
              // queued, but giving up needs one.
              if (startFailure && ++m_failedStarts >= startAttempts && !m_prompts.isEmpty())
                  giveUpStarting(*startFailure);
              replicate();
              m_host.publish();
              deliver();
          });
}

// The process id is taken now, as QProcess reports 0 once the process has ended. m_ending tells
// exited() that this end was asked for.
void AgentSession::end()
{
    if (!m_process)
        return;
    m_ending = true;
    const qint64 pid = m_process->processId();
    m_process->terminate();
    killLater(m_process, pid);
}

QCoro::Task<void> AgentSession::killLater(QPointer<QProcess> process, qint64 pid)
{
    // A copy, because the session may be destroyed during the wait; after it the code touches
    // nothing of `this`. A QCoro task starts at once, so end() may drop the one it gets.
    const Cancellation life = m_life;
    try {
        co_await m_host.clock().sleep(killDelay, life);
    } catch (const Cancelled&) {
        co_return;
    }
    // Once its exit is reported the process is gone and its id may belong to another.
    if (process && process->state() != QProcess::NotRunning)
        ::kill(pid_t(pid), SIGKILL);
}

void AgentSession::withdraw()
{
    if (m_input && m_input->withdraw())
        end();
}

void AgentSession::abandonLaunch()
{
    // m_starting is left alone while a process exists; exited() clears it then.
    ++m_launchToken;
    if (!m_process)
        m_starting = false;
}

void AgentSession::shutdown(std::function<void(bool clean)> done)
{
    // Comes first, so that the deliver() at the end of exited() finds no prompt and starts no new
    // agent.
    failQueued(QStringLiteral("stopped"),
               QStringLiteral("This computer stopped hosting Voda work."));
    ++m_launchToken;
    if (m_process)
        end();
    else
        m_starting = false;
    // Taken before the current process is swept. Its own launch is therefore not in this list; its
    // result arrives as `clean` below.
    const QList<LaunchMark> launches = m_unresolved.values();
    // With earlier launches left over, both results must be good: a clean exit and a failed
    // recheck give done(false). With nothing to wait for, `done` runs before shutdown() returns.
    if (m_process || m_cleaning) {
        m_afterExit.append([this, launches, done](bool clean, int) {
            if (launches.isEmpty()) {
                done(clean);
                return;
            }
            recheck(launches, true, 0, [done, clean](bool again, int) { done(clean && again); });
        });
    } else if (!launches.isEmpty()) {
        recheck(launches, true, 0, [done](bool clean, int) { done(clean); });
    } else {
        done(true);
    }
}

// `done` comes later from the event loop, and not at all if the session's life is cancelled first.
void AgentSession::sweep(LaunchMark launch, std::optional<qint64> keep, SweepDone done)
{
    const std::optional<int> spared = keep ? std::optional<int>(int(*keep)) : std::nullopt;
    runDetached(sweeping(std::move(launch), spared, m_life, std::move(done)),
                QStringLiteral("agent sweep"));
}

// Sweeps one launch, then calls itself with the rest and the totals so far. From true and 0, a
// clean sweep that kills 2 and an unclean one that kills 1 end in done(false, 3).
void AgentSession::recheck(QList<LaunchMark> launches, bool clean, int killed, SweepDone done)
{
    if (launches.isEmpty()) {
        done(clean, killed);
        return;
    }
    const LaunchMark first = launches.takeFirst();
    sweep(first, std::nullopt, [this, first, launches, clean, killed, done](bool swept, int more) {
        if (swept)
            m_unresolved.remove(first.marker);
        recheck(launches, clean && swept, killed + more, done);
    });
}

void AgentSession::Reaper::operator()(QObject* owner) const
{
    for (QProcess* process : owner->findChildren<QProcess*>()) {
        // Cuts the signals from the process to the owner, so that the kill below can't call back
        // into an object about to be deleted.
        QObject::disconnect(process, nullptr, owner, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Blocks until the process has gone, or for QProcess's default of 30 seconds, before
            // the owner and its children are deleted.
            process->waitForFinished();
        }
    }
    delete owner;
}

std::optional<qint64> AgentSession::agentPid() const
{
    if (!m_process)
        return std::nullopt;
    return m_process->processId();
}
