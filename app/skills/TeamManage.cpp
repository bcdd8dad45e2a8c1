/*
 * Loads the coworkers and their routines as one unit and derives the texts and lists of the manage
 * screen from them. fetchTeam sends both requests and merges the answers into one Record, which
 * load() unpacks into m_agents and m_routines together. The getters compute their results from
 * those two fields on each call, while the computers and the Voda state are read straight from the
 * chat list. Any change to what is shown, including busy and problem changes, is announced through
 * changed().
 */
#include "app/skills/TeamManage.h"

#include "app/kit/Composed.h"
#include "app/workspace/ChatList.h"
#include "client/actions/ISOTime.h"
#include "client/actions/RoutineRead.h"
#include "client/actions/TeamRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"

#include <QJsonArray>
#include <QLocale>
#include <algorithm>

namespace {

QString agentsKey()
{
    return QStringLiteral("agents");
}

QString routinesKey()
{
    return QStringLiteral("routines");
}

// A missing key or a value that is not an array gives an empty array, so such an answer reads as
// an empty list.
QJsonArray arrayOf(const Record& answer, const QString& key)
{
    return answer.fields().value(key).toArray();
}

// The routines request is dropped unread when the coworkers fail, so the rows never pair new
// routines with old coworkers.
QCoro::Task<Record> fetchTeam(std::shared_ptr<VudiAPI> api)
{
    // Both requests are sent before either is awaited, so they run side by side and the wait is
    // about that of the slower one.
    const Change agentsRequest = TeamRead::agents();
    const Change routinesRequest = RoutineRead::all();
    const Cancellation routinesCancellation;
    QCoro::Task<Record> agentsSent = agentsRequest.send(*api);
    QCoro::Task<Record> routinesSent = routinesRequest.send(*api, routinesCancellation);
    Record agents;
    try {
        agents = co_await agentsSent;
    } catch (...) {
        // The routines are no longer wanted once the coworkers have failed. The original error is
        // passed on, so the caller learns of the first failure.
        routinesCancellation.cancel();
        throw;
    }
    const Record routines = co_await routinesSent;
    // One Record carries both lists, because the loader hands a single answer to its take
    // callback.
    const QJsonObject both{{agentsKey(), arrayOf(agents, agentsKey())},
                           {routinesKey(), arrayOf(routines, routinesKey())}};
    co_return Record(both);
}

// "~" sorts after digits and letters in plain ASCII order, so a routine without a next run lands
// behind those with a timestamp.
QString nextRun(const Record& routine)
{
    const QString next = routine.text(QStringLiteral("nextRunAt"));
    return next.isEmpty() ? QStringLiteral("~") : next;
}

} // namespace

TeamManage::TeamManage(std::shared_ptr<VudiAPI> api, ChatList& chatList, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_chatList(chatList)
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &TeamManage::changed);
    connect(&m_activity, &ScreenActivity::busyChanged, this, &TeamManage::changed);
    // Either flag is enough, since the computers text depends on the devices and the Voda state
    // decides whether it is shown.
    connect(&m_chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes.testAnyFlags(ChatList::Devices | ChatList::VodaEnabled))
            Q_EMIT changed();
    });
}

std::optional<Record> TeamManage::tavro() const
{
    for (const Record& agent : m_agents)
        if (agent.text(QStringLiteral("kind")) == QLatin1String("tavro") &&
            agent.text(QStringLiteral("state")) == QLatin1String("active"))
            return agent;
    return std::nullopt;
}

QList<Record> TeamManage::sorted() const
{
    QList<Record> ordered = m_routines.value_or(QList<Record>());
    // Timestamps are compared as text, which follows time as long as they share one format and
    // offset. Given a paused routine, an enabled one without a next run and an enabled one with a
    // timestamp, the order becomes timestamp, no next run, paused.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Record& a, const Record& b) {
        const bool aOn = a.flag(QStringLiteral("enabled"));
        const bool bOn = b.flag(QStringLiteral("enabled"));
        if (aOn != bOn)
            return aOn;
        return nextRun(a) < nextRun(b);
    });
    return ordered;
}

QList<TeamManage::Scheduled> TeamManage::scheduled() const
{
    QList<Scheduled> rows;
    for (const Record& routine : sorted()) {
        const QString owner = routine.text(QStringLiteral("profileId"));
        const auto agent =
            std::find_if(m_agents.begin(), m_agents.end(),
                         [&owner](const Record& known) { return known.id() == owner; });
        // A routine whose owner is not among the loaded coworkers is left out, as a row needs the
        // coworker for its caption and its click.
        if (agent != m_agents.end())
            rows.append({routine, *agent});
    }
    return rows;
}

QList<Record> TeamManage::archived() const
{
    QList<Record> archived;
    for (const Record& agent : m_agents)
        if (agent.text(QStringLiteral("state")) == QLatin1String("archived"))
            archived.append(agent);
    return archived;
}

QString TeamManage::caption(const Scheduled& scheduled)
{
    const Record& routine = scheduled.routine;
    QString schedule = routine.text(QStringLiteral("cron"));
    // A recurring routine shows its cron text, one without it shows its run time, and if both are
    // empty the kind is shown.
    if (schedule.isEmpty())
        schedule = routine.text(QStringLiteral("runAt"));
    if (schedule.isEmpty())
        schedule = routine.text(QStringLiteral("kind"));
    return composed(QStringLiteral("%1 \u00b7 %2"),
                    {scheduled.agent.text(QStringLiteral("name")), schedule});
}

QString TeamManage::value(const Record& routine)
{
    // Paused wins over a next run that the record may still carry.
    if (!routine.flag(QStringLiteral("enabled")))
        return QStringLiteral("Paused");
    const QString next = routine.text(QStringLiteral("nextRunAt"));
    return next.isEmpty() ? QStringLiteral("On") : QStringLiteral("Next ") + when(next);
}

QString TeamManage::when(const QString& timestamp)
{
    const std::optional<QDateTime> moment = ISOTime::date(timestamp);
    if (!moment)
        return timestamp;
    // The weekday is taken after the conversion to local time, as the day can differ. Monday 23:30
    // UTC at two hours ahead becomes Tuesday 01:30, shown as "Tue 01:30" in an English 24-hour
    // locale.
    const QDateTime here = moment->toLocalTime();
    const QLocale locale;
    return locale.toString(here, QStringLiteral("ddd")) + QLatin1Char(' ') +
           locale.toString(here.time(), QLocale::ShortFormat);
}

bool TeamManage::vodaEnabled() const
{
    return m_chatList.vodaEnabled();
}

QString TeamManage::computers() const
{
    const QList<Record>& devices = m_chatList.devices();
    const auto online = std::count_if(devices.begin(), devices.end(), [](const Record& device) {
        return device.flag(QStringLiteral("online"));
    });
    // Without devices this reads "0 of 0 online".
    return QString::number(online) + QStringLiteral(" of ") + QString::number(devices.size()) +
           QStringLiteral(" online");
}

void TeamManage::reload()
{
    runDetached(load(), QStringLiteral("loading the team's routines"));
}

QCoro::Task<void> TeamManage::load()
{
    const std::shared_ptr<VudiAPI> api = m_api;
    // The fetch holds its own share of the client and not this object, so the requests do not
    // depend on the TeamManage staying alive.
    const std::function<QCoro::Task<Record>()> fetch = [api] {
        return fetchTeam(api);
    };
    const std::function<void(const Record&)> take = [this](const Record& both) {
        // Both lists are replaced before the problem is cleared, because clearing it can emit
        // changed() at once and a listener would otherwise pair new coworkers with old routines.
        m_agents = both.records(agentsKey());
        m_routines = both.records(routinesKey());
        m_activity.setProblem(std::nullopt);
        Q_EMIT changed();
    };
    co_await m_loads.gather(this, m_activity, ScreenActivity::Keep::lines, fetch, take);
}
