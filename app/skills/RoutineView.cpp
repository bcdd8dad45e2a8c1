/*
 * Holds the form for a new routine, the list of an agent's routines and the change that waits for
 * confirmation. A change to an existing routine takes two steps: it is prepared and described,
 * then sent once confirmed; a new routine is sent straight from the form. Both go through one
 * submit step, which reloads the list after a successful send. Failures to build a change become
 * the activity's problem text, and the activity's own signals are passed on as this object's
 * change signal.
 */
#include "app/skills/RoutineView.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "client/actions/RoutineRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "client/documents/ServerPage.h"

#include <QPointer>
#include <QTimeZone>
#include <QUuid>

namespace {

QString routinesKey()
{
    return QStringLiteral("routines");
}

QString requestKeyKey()
{
    return QStringLiteral("requestKey");
}

QString runSuffix()
{
    return QStringLiteral("/run");
}

} // namespace

RoutineView::RoutineView(SkillsRequest request, Record agent, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_agent(std::move(agent)),
      // An hour from when the screen is made; left open long enough, it is refused as past.
      m_date(m_request.clock.wallTime().addSecs(3600))
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &RoutineView::changed);
    connect(&m_activity, &ScreenActivity::busyChanged, this, &RoutineView::changed);
}

void RoutineView::setName(const QString& name)
{
    m_name = name;
    Q_EMIT changed();
}

void RoutineView::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    Q_EMIT changed();
}

void RoutineView::setRepeating(bool repeating)
{
    m_repeating = repeating;
    Q_EMIT changed();
}

void RoutineView::setSchedule(const QString& schedule)
{
    m_schedule = schedule;
    Q_EMIT changed();
}

void RoutineView::setDate(const QDateTime& date)
{
    m_date = date;
    Q_EMIT changed();
}

// The account's time zone wins; the computer's own is used only when the account names none.
QString RoutineView::zone() const
{
    const QString account = m_request.account().text(QStringLiteral("timeZone"));
    return account.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : account;
}

// An empty schedule blocks saving only for a repeating routine; a one-off with a name and a prompt
// passes. The date is not checked here.
bool RoutineView::canSave() const
{
    return !m_name.isEmpty() && !m_prompt.isEmpty() && !(m_repeating && m_schedule.isEmpty());
}

// The middle part is the first of cron, run time and kind that is not empty, so an enabled routine
// with cron "0 9 * * 1" in zone "UTC" reads "Enabled · 0 9 * * 1 · UTC".
QString RoutineView::summary(const Record& routine)
{
    QString schedule = routine.text(QStringLiteral("cron"));
    if (schedule.isEmpty())
        schedule = routine.text(QStringLiteral("runAt"));
    if (schedule.isEmpty())
        schedule = routine.text(QStringLiteral("kind"));
    const QString state = routine.flag(QStringLiteral("enabled")) ? QStringLiteral("Enabled")
                                                                  : QStringLiteral("Paused");
    return composed(QStringLiteral("%1 \u00b7 %2 \u00b7 %3"),
                    {state, schedule, routine.text(QStringLiteral("timeZone"))});
}

bool RoutineView::startable(const Record& routine)
{
    return routine.text(QStringLiteral("action"), QStringLiteral("task")) ==
               QLatin1String("task") &&
           routine.text(QStringLiteral("kind")) != QLatin1String("webhook");
}

// Sends nothing: it stores the change and the text that describes it, then asks for confirmation.
// If the change cannot be built, the problem is set and no confirmation is asked.
void RoutineView::prepare(const RoutineAction& action, const Record& routine, const QString& label)
{
    try {
        m_pending = action.change(routine, m_request.clock);
    } catch (...) {
        m_activity.setProblem(errorText(std::current_exception()));
        return;
    }
    m_details =
        composed(QStringLiteral("%1 \u00b7 %2"), {label, routine.text(QStringLiteral("name"))}) +
        QLatin1Char('\n') + summary(routine) + QLatin1Char('\n') +
        routine.text(QStringLiteral("prompt"));
    Q_EMIT confirmationAsked();
}

void RoutineView::prepareRun(const Record& routine)
{
    // Kept until a run succeeds, so a cancelled or failed run is retried under the same key.
    const QString id = routine.id();
    QString key = m_keys.value(id);
    if (key.isEmpty())
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_keys.insert(id, key);
    prepare(RoutineAction::run(key), routine, QStringLiteral("Run now"));
}

void RoutineView::confirm()
{
    if (!m_pending)
        return;
    // The change is passed by value, so preparing another one later does not alter the request
    // under way.
    runDetached(submit(*m_pending, false), QStringLiteral("changing a routine"));
}

void RoutineView::save()
{
    // A schedule typed earlier stays in the form when repeating is switched off, so it is left out
    // here.
    const RoutineAction draft = RoutineAction::draft(
        m_name, m_prompt, m_repeating ? m_schedule : QString(), m_date, zone());
    Change change;
    try {
        change = draft.change(m_agent, m_request.clock);
    } catch (...) {
        m_activity.setProblem(errorText(std::current_exception()));
        return;
    }
    runDetached(submit(change, true), QStringLiteral("saving a routine"));
}

void RoutineView::reviewScope()
{
    Q_EMIT pageAsked(ServerPage(ServerPage::Kind::Profile, m_agent.id()));
}

void RoutineView::reload()
{
    runDetached(load(), QStringLiteral("loading the routines"));
}

QCoro::Task<void> RoutineView::load()
{
    const Change request = RoutineRead::of(m_agent.id());
    // Runs on an answer: the old list is replaced whole and an earlier problem is cleared.
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_routines = answer.records(routinesKey());
        m_loaded = true;
        m_activity.setProblem(std::nullopt);
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::lines, request, m_request.api,
                         take);
}

// Searches by value, because a sent change carries the key but the caller has no routine id at
// hand. Erasing gives the next entry, so the loop neither skips one nor uses an invalid iterator.
void RoutineView::dropKey(const QString& key)
{
    for (auto entry = m_keys.begin(); entry != m_keys.end();)
        entry = entry.value() == key ? m_keys.erase(entry) : std::next(entry);
}

QCoro::Task<void> RoutineView::submit(Change change, bool creating)
{
    const QPointer<RoutineView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::optional<QString> noDoneLine;
    // The captures live in this object, which stays in the coroutine's frame until the run awaited
    // below ends. The shared pointer keeps the API alive even if the view goes away during the
    // send.
    const ScreenActivity::Work work = [self, api, change, creating]() -> QCoro::Task<void> {
        // If this throws, the steps below are skipped: the form keeps its text and a run keeps its
        // key for the retry.
        co_await change.send(*api);
        if (!self)
            co_return;
        if (creating) {
            self->m_name.clear();
            self->m_prompt.clear();
            Q_EMIT self->formReset();
        }
        // A change without a body gives an empty key, which the check below passes over.
        const QString key =
            change.body ? change.body->value(requestKeyKey()).toString() : QString();
        if (change.path.endsWith(runSuffix()) && !key.isEmpty())
            self->dropKey(key);
        co_await self->load();
    };
    co_await m_activity.run(ScreenActivity::Keep::lines, noDoneLine, work);
}
