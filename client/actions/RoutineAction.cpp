/*
 * Turns a routine action into one HTTP request. A factory fixes the kind and stores the values
 * that kind needs; change() then checks the target's id and branches, because a draft is created
 * for an agent while the other kinds address an existing routine. The remaining checks run in the
 * two builders, before a request is made from the stored values.
 */
#include "client/actions/RoutineAction.h"

#include "client/actions/ActionKit.h"
#include "client/actions/ISOTime.h"
#include "client/api/Record.h"
#include "client/async/Clock.h"
#include "client/text/TextRules.h"

using ActionKit::require;

RoutineAction RoutineAction::draft(QString name, QString prompt, QString schedule, QDateTime date,
                                   QString zone)
{
    RoutineAction action(Kind::Draft);
    action.m_name = std::move(name);
    action.m_prompt = std::move(prompt);
    action.m_schedule = std::move(schedule);
    action.m_date = std::move(date);
    action.m_zone = std::move(zone);
    return action;
}

RoutineAction RoutineAction::run(QString key)
{
    RoutineAction action(Kind::Run);
    action.m_key = std::move(key);
    return action;
}

RoutineAction RoutineAction::pause()
{
    return RoutineAction(Kind::Pause);
}

RoutineAction RoutineAction::enable()
{
    return RoutineAction(Kind::Enable);
}

RoutineAction RoutineAction::remove()
{
    return RoutineAction(Kind::Remove);
}

Change RoutineAction::change(const Record& target, const Clock& clock) const
{
    // This id is the owning agent's for a draft and the routine's own otherwise; both builders
    // rely on it having been checked here.
    const QString id = ActionKit::uuidSegment(target.text(QStringLiteral("id")),
                                              QStringLiteral("Select an available item."));
    if (m_kind == Kind::Draft)
        return draftChange(target, id, clock);
    return routineChange(target, id);
}

Change RoutineAction::change(const Record& target) const
{
    return change(target, Clock::system());
}

Change RoutineAction::draftChange(const Record& agent, const QString& agentId,
                                  const Clock& clock) const
{
    // Trimming serves only this check: a name of spaces is refused, but " Daily " goes out with
    // its spaces.
    require(!TextRules::trimmed(m_name).isEmpty() && !TextRules::trimmed(m_prompt).isEmpty(),
            QStringLiteral("Name the routine and add instructions."));
    // A new routine waits switched off until the person has reviewed it.
    QJsonObject body{
        {QStringLiteral("name"), m_name},     {QStringLiteral("profileId"), agentId},
        {QStringLiteral("prompt"), m_prompt}, {QStringLiteral("timeZone"), m_zone},
        {QStringLiteral("enabled"), false},   {QStringLiteral("action"), QStringLiteral("task")}};
    const QString project = agent.text(QStringLiteral("projectId"));
    if (!project.isEmpty())
        body.insert(QStringLiteral("projectId"), project);
    // A schedule wins over a date: when cron text is set, m_date is neither checked nor sent.
    if (!m_schedule.isEmpty()) {
        body.insert(QStringLiteral("kind"), QStringLiteral("cron"));
        body.insert(QStringLiteral("cron"), m_schedule);
    } else {
        // The time must be strictly later, so a date equal to the clock's current time is refused.
        require(m_date > clock.wallTime(), QStringLiteral("Choose a future time."));
        body.insert(QStringLiteral("kind"), QStringLiteral("once"));
        body.insert(QStringLiteral("runAt"), ISOTime::text(m_date));
    }
    return Change::post(QStringLiteral("/api/agent-routines"), body);
}

Change RoutineAction::routineChange(const Record& routine, const QString& routineId) const
{
    const QString path = QStringLiteral("/api/agent-routines/") + routineId;
    const std::optional<qint64> revision =
        ActionKit::wholeNumber(routine, QStringLiteral("revision"));
    // A missing, zero or negative revision stops each kind handled here, including a run, which
    // does not send the revision.
    require(revision && *revision > 0, QStringLiteral("Refresh before editing."));

    // A routine without an action counts as a task through the fallback value. A webhook routine
    // is not startable even when its action is "task".
    const bool startable =
        routine.text(QStringLiteral("action"), QStringLiteral("task")) == QLatin1String("task") &&
        routine.text(QStringLiteral("kind")) != QLatin1String("webhook");
    const QString scope =
        QStringLiteral("Review this routine\u2019s scope and approvals in its full details.");
    switch (m_kind) {
    case Kind::Draft:
        break;
    case Kind::Pause:
    case Kind::Enable:
        // Pausing skips the startable test, so a webhook routine can be switched off here but not
        // on.
        require(m_kind == Kind::Pause || startable, scope);
        return Change::patch(path,
                             QJsonObject{{QStringLiteral("expectedRevision"), *revision},
                                         {QStringLiteral("enabled"), m_kind == Kind::Enable}});
    case Kind::Run:
        require(startable, scope);
        return Change::post(path + QStringLiteral("/run"),
                            QJsonObject{{QStringLiteral("requestKey"), m_key}});
    case Kind::Remove:
        return Change::remove(path, std::nullopt,
                              {{QStringLiteral("expectedRevision"), QString::number(*revision)}});
    }
    // Draft is the one kind that leaves the switch, and change() has already routed it to
    // draftChange. A new kind needs its own return above, since reaching this line is undefined
    // behaviour.
    Q_UNREACHABLE();
}
