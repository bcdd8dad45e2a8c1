/*
 * Carries out stop requests. stop fails the queued prompts and adds the request to m_stops; the
 * first of a batch does the work and the rest share its result. With a prompt in flight it sends
 * an abort and waits up to stopPatience for the prompt to be answered, then cleanUp clears the
 * agent's queue, cancels open questions and sweeps its processes. finishStops reports one outcome
 * to the whole batch and resumes delivery.
 */
#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/session/SessionHost.h"

#include <QUuid>

namespace {

QJsonObject typed(const char* type)
{
    return QJsonObject{{QStringLiteral("type"), QLatin1String(type)}};
}

// Runs `then` after `delay` unless `cancel` fires first or the session (`life`) ends.
QCoro::Task<void> later(Clock& clock, std::chrono::milliseconds delay, Cancellation life,
                        Cancellation cancel, std::function<void()> then)
{
    // The session's end cancels the same token, so one sleep covers both reasons to give up.
    const CancelHook ended = life.onCancel([cancel] { cancel.cancel(); });
    try {
        co_await clock.sleep(delay, cancel);
    } catch (const Cancelled&) {
        co_return;
    }
    // Reached only if neither fired, so `then` may still use the session.
    then();
}

// The race between the in-flight prompt's answer and a stop's patience, or between an abort's
// answer and the early sweep: whichever comes first settles it and stops the other's timer.
struct Race
{
    bool settled = false;
    Cancellation timer;

    // True for the first caller only; the loser must do nothing.
    bool settle()
    {
        if (settled)
            return false;
        settled = true;
        timer.cancel();
        return true;
    }
};

} // namespace

void AgentSession::stop(QJsonObject frame, QString by)
{
    const QJsonValue keyValue = frame.value(QStringLiteral("requestKey"));
    const QString key =
        keyValue.isString()
            ? keyValue.toString()
            : QStringLiteral("stop:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The "type" field tells a received frame from a stop made on this side, which has no
    // generation to check. A frame without a valid generation compares unequal and is refused as
    // stale.
    const bool fromVudi = frame.contains(QStringLiteral("type"));
    if (fromVudi && jsonInteger(frame.value(QStringLiteral("generation"))) != m_meta.generation) {
        m_host.refuse(key, QStringLiteral("stale_generation"),
                      QStringLiteral("The session is at generation %1.").arg(m_meta.generation));
        return;
    }
    note(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("stop_requested")},
        {QStringLiteral("by"), by},
        {QStringLiteral("requestKey"), key},
    });
    failQueued(QStringLiteral("stopped"), QStringLiteral("Stopped before it reached Pi."));
    // Read before appending: a second stop arriving during the first only joins the list, and both
    // get the same result.
    const bool underWay = !m_stops.isEmpty();
    m_stops.append({frame, key, by});
    if (underWay)
        return;
    // Kept for the result, since the session's generation may have risen by then.
    m_stopGeneration = m_meta.generation;
    if (!m_inFlight) {
        cleanUp(by);
        return;
    }
    // This answer is ignored; what counts is the in-flight prompt's own answer, which runs the
    // callback added to m_answered.
    call(typed("abort"), requestTimeout, [](const QJsonObject&) {});
    const auto race = std::make_shared<Race>();
    m_answered.append([this, race, by] {
        if (race->settle())
            cleanUp(by);
    });
    later(m_host.clock(), stopPatience, m_life, race->timer, [this, race] {
        if (!race->settle())
            return;
        // Patience ran out: the batch is reported as unconfirmed and m_running stays as it was.
        finishStops(false, false, false, 0);
        // The turn may still end: then clear what the agent queued and abort it after all.
        m_answered.prepend([this] {
            write(typed("clear_queue"));
            call(typed("abort"), requestTimeout, [](const QJsonObject&) {});
        });
    });
}

// Chooses by what is left of the agent: a ready one is asked to abort and then swept, one that is
// not ready is only swept, and without a process the stop waits for a cleanup under way, rechecks
// unresolved launches or finishes at once.
void AgentSession::cleanUp(const QString& by)
{
    const std::optional<qint64> pid = agentPid();
    if (m_ready && pid) {
        // Copied, because a later launch may have replaced m_launch when the abort's answer
        // arrives.
        const LaunchMark launch = m_launch;
        write(typed("clear_queue"));
        // The ids are collected first because the loop below removes entries from m_questions;
        // sorting gives a steady order.
        QStringList open;
        for (auto it = m_questions.cbegin(); it != m_questions.cend(); ++it)
            if (it->generation == m_meta.generation)
                open.append(it.key());
        open.sort();
        for (const QString& id : open) {
            write(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("extension_ui_response")},
                {QStringLiteral("id"), id},
                {QStringLiteral("cancelled"), true},
            });
            m_questions.remove(id);
            note(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("question_resolved")},
                {QStringLiteral("id"), id},
                {QStringLiteral("outcome"), QStringLiteral("cancelled")},
                {QStringLiteral("by"), by},
                {QStringLiteral("reason"), QStringLiteral("stop")},
            });
            resolve(id, {QString(), QStringLiteral("cancelled"), by, std::nullopt});
        }
        const auto race = std::make_shared<Race>();
        call(typed("abort"), requestTimeout, [this, race, launch, pid](const QJsonObject& answer) {
            // The result is not needed: this sweep runs even if the early one already did. A
            // timed-out abort also ends up here, with acked false, so the stop cannot be
            // confirmed.
            race->settle();
            const QJsonValue success = answer.value(QStringLiteral("success"));
            const bool acked = success.isBool() && success.toBool();
            sweep(launch, pid, [this, acked](bool clean, int killed) {
                finishStops(acked, false, clean, killed);
            });
        });
        // Only the sweep after the abort's answer decides; this one just ends the strays early.
        later(m_host.clock(), earlySweep, m_life, race->timer, [this, race, launch, pid] {
            if (race->settle())
                sweep(launch, pid, [](bool, int) {});
        });
        return;
    }
    if (pid) {
        // Counts as idle, as there is no ready agent to acknowledge an abort; confirmation depends
        // on the sweep alone.
        sweep(m_launch, pid,
              [this](bool clean, int killed) { finishStops(false, true, clean, killed); });
        return;
    }
    // Makes a prepare that is still waiting return at its next check, so no agent starts after the
    // stop.
    ++m_launchToken;
    m_starting = false;
    if (m_cleaning) {
        m_afterExit.append(
            [this](bool clean, int killed) { finishStops(false, true, clean, killed); });
    } else if (!m_unresolved.isEmpty()) {
        // In marker order, as the map keeps them.
        recheck(m_unresolved.values(), true, 0,
                [this](bool clean, int killed) { finishStops(false, true, clean, killed); });
    } else {
        // Nothing is running or left over, so the stop is confirmed with 0 killed.
        finishStops(false, true, true, 0);
    }
}

void AgentSession::finishStops(bool abortAcked, bool idle, bool clean, int killed)
{
    // An acknowledged abort with an unclean sweep is not confirmed; an idle agent with a clean one
    // is, without any abort.
    const bool confirmed = (abortAcked || idle) && clean;
    // Emptied before reporting, so that a stop arriving from now on begins a batch of its own.
    const QList<PendingStop> stops = std::exchange(m_stops, {});
    for (const PendingStop& stop : stops) {
        note(QJsonObject{
            {QStringLiteral("type"), QStringLiteral("stop_result")},
            {QStringLiteral("by"), stop.by},
            {QStringLiteral("requestKey"), stop.key},
            {QStringLiteral("generation"), m_stopGeneration},
            {QStringLiteral("confirmed"), confirmed},
            {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
            {QStringLiteral("abortAcked"), abortAcked},
            {QStringLiteral("killed"), killed},
        });
        // Only stops that came as a frame are acknowledged to the other side; the note above
        // covers every stop.
        if (stop.frame.contains(QStringLiteral("type")))
            m_host.send(QJsonObject{
                {QStringLiteral("type"), QStringLiteral("stop.ack")},
                {QStringLiteral("chatId"), m_meta.chatId},
                {QStringLiteral("generation"), m_stopGeneration},
                {QStringLiteral("requestKey"), stop.key},
                {QStringLiteral("confirmed"), confirmed},
                {QStringLiteral("cleanup"), QStringLiteral("unconfirmed")},
            });
    }
    // After an unconfirmed stop the agent may still be working, so it keeps counting as running.
    if (confirmed)
        m_running = false;
    m_host.publish();
    deliver();
}
