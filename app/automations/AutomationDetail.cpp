/*
 * Keeps the state behind one automation's page: its record, its runs, a new token, the last
 * problem and whether an action is running, with changed() announcing updates. load() fetches the
 * listing, picks the automation by id and then fetches its runs. act() sends an action and, unless
 * that fails or removes the automation, waits for load() to bring the new state. The object may be
 * destroyed during a wait, so the coroutines keep what they need in locals and check a guarded
 * pointer before touching members again.
 */
#include "app/automations/AutomationDetail.h"

#include "app/automations/AutomationChat.h"
#include "app/kit/Fetched.h"
#include "app/kit/Words.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AutomationRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include "client/actions/ActionKit.h"
#include "client/actions/ISOTime.h"
#include "client/api/Record.h"
#include <QPointer>

#include <QTimeZone>

namespace {

const QString separator = QStringLiteral(" · ");

// Zone identifiers are written with "_" for spaces ("America/New_York").
QString zoneWords(const Record& automation)
{
    return automation.text(QStringLiteral("timeZone")).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// An unknown zone reads in the device's own.
QTimeZone zoneOf(const Record& automation)
{
    const QTimeZone zone(automation.text(QStringLiteral("timeZone")).toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

} // namespace

// Every kind other than "webhook" and "once" is shown by its cron text, exactly as stored.
QString AutomationDetail::schedule(const Record& automation)
{
    const QString kind = automation.text(QStringLiteral("kind"));
    if (kind == QLatin1String("webhook"))
        return QStringLiteral("Webhook");
    if (kind == QLatin1String("once")) {
        const QString runAt = automation.text(QStringLiteral("runAt"));
        const std::optional<QDateTime> time = ISOTime::date(runAt);
        // A time that cannot be read is shown as the server sent it, without a zone.
        if (!time)
            return QStringLiteral("Once · ") + runAt;
        // The moment is converted to the automation's zone before it is written: 12:00 UTC in
        // January becomes 07:00 for "America/New_York", followed by "America/New York".
        return QStringLiteral("Once · ") + Words::moment(time->toTimeZone(zoneOf(automation))) +
               separator + zoneWords(automation);
    }
    return automation.text(QStringLiteral("cron")) + separator + zoneWords(automation);
}

// The order of the checks matters. Paused wins over everything else, and a webhook is answered
// before the next run is looked at, so it reads "Listening" with or without one. An enabled
// automation of another kind with no next run is "Finishing".
QString AutomationDetail::state(const Record& automation)
{
    if (!ActionKit::isTrue(automation, QStringLiteral("enabled")))
        return QStringLiteral("Paused");
    if (automation.text(QStringLiteral("kind")) == QLatin1String("webhook"))
        return QStringLiteral("Listening");
    if (!automation.text(QStringLiteral("nextRunAt")).isEmpty())
        return QStringLiteral("Scheduled");
    return QStringLiteral("Finishing");
}

AutomationDetail::AutomationDetail(std::shared_ptr<VudiAPI> api, const ChatList& chatList,
                                   Record initial, std::function<void()> dismiss, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_chatList(chatList), m_initial(std::move(initial)),
      m_dismiss(std::move(dismiss))
{
    // The shown chat title comes from this list, so a change to the chats counts as a change here;
    // other changes are ignored. The list is held by reference and must outlive this object.
    connect(&m_chatList, &ChatList::changed, this, [this](ChatList::Changes changes) {
        if (changes.testFlag(ChatList::Chats))
            Q_EMIT changed();
    });
}

QList<Record> AutomationDetail::shownRuns() const
{
    // At most the first ten runs in the server's order: twelve loaded runs show the first ten, and
    // none loaded gives an empty list.
    return m_runs.value_or(QList<Record>()).mid(0, 10);
}

bool AutomationDetail::canManage() const
{
    return ActionKit::isTrue(current(), QStringLiteral("canManage"));
}

QString AutomationDetail::chatTitle() const
{
    return automationChatTitle(m_chatList, current());
}

QString AutomationDetail::url() const
{
    return m_api->origin().text() + QStringLiteral("/api/webhooks/") +
           current().text(QStringLiteral("id"));
}

bool AutomationDetail::canRun() const
{
    // A prompt made only of white space counts as empty.
    return !TextRules::trimmed(current().text(QStringLiteral("prompt"))).isEmpty();
}

QCoro::Task<void> AutomationDetail::load()
{
    // Each load takes a new number, and only the latest may write its results. If load 2 starts
    // while load 1 waits, load 1 finds the counter at 2 and returns without changing anything.
    const quint64 number = ++m_loads;
    const QString id = m_initial.text(QStringLiteral("id"));
    const Change listing = AutomationRequest::list();
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<AutomationDetail> self(this);
    const Fetched listed = co_await fetch(listing, api);
    // The pointer is tested first, because reading m_loads needs a living object.
    if (!self || number != m_loads)
        co_return;
    // A failed listing leaves the earlier record and runs in place and only sets the problem.
    if (listed.failure) {
        m_problem = listed.failure;
        Q_EMIT changed();
        co_return;
    }
    // Cleared before the search, so an automation missing from the listing does not keep its old
    // record.
    m_job.reset();
    for (const Record& automation : listed.answer.records(QString::fromLatin1("automations"))) {
        if (automation.text(QString::fromLatin1("id")) == id) {
            m_job = automation;
            break;
        }
    }
    if (!m_job) {
        m_problem = QString::fromUtf8("It was deleted, or you can no longer see it.");
        Q_EMIT changed();
        co_return;
    }
    // The request owns a copy, so it does not depend on m_job, which a newer load may replace
    // during the wait.
    const Record job = *m_job;
    const std::function<Change()> request = [job] {
        return AutomationRequest::runs(job);
    };
    const Fetched runs = co_await fetch(request, api);
    if (!self || number != m_loads)
        co_return;
    // When only the runs fail, the fresh record stays beside the earlier runs. The problem is
    // cleared only after both fetches succeed.
    if (runs.failure) {
        m_problem = runs.failure;
    } else {
        m_runs = runs.answer.records(QString::fromLatin1("runs"));
        m_problem.reset();
    }
    Q_EMIT changed();
}

void AutomationDetail::reload()
{
    runDetached(load(), QStringLiteral("loading an automation"));
}

QCoro::Task<void> AutomationDetail::act(AutomationAction action, std::optional<Record> target)
{
    // Without a target the action applies to the current record, copied now so that later changes
    // do not redirect it.
    const Record aimed = target.value_or(current());
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<AutomationDetail> self(this);
    // Raised before the request goes out; every path on which the object survives lowers it again.
    m_busy = true;
    Q_EMIT changed();
    const std::function<Change()> request = [action, aimed] {
        return action.change(aimed);
    };
    const Fetched fetched = co_await fetch(request, api);
    if (!self)
        co_return;
    // No reload follows a failure, since a successful one would clear the problem just set.
    if (fetched.failure) {
        m_problem = fetched.failure;
        m_busy = false;
        Q_EMIT changed();
        co_return;
    }
    // There is nothing left to load after a removal. The flag is lowered and announced before
    // dismissing, and the callback is copied to a local, because dismissing may destroy this
    // object.
    if (action == AutomationAction::remove()) {
        m_busy = false;
        Q_EMIT changed();
        const std::function<void()> dismiss = m_dismiss;
        dismiss();
        co_return;
    }
    // Stored before the reload, which does not touch it, so the token stays until clearToken() or
    // a newer token.
    if (action == AutomationAction::newToken())
        m_token = fetched.answer.text(QString::fromLatin1("token"));
    // Awaited, so the page stays busy until this load ends.
    co_await load();
    if (!self)
        co_return;
    m_busy = false;
    Q_EMIT changed();
}

void AutomationDetail::start(const AutomationAction& action, std::optional<Record> target)
{
    // act() takes the action by value, so the detached task does not rely on the caller's
    // reference.
    runDetached(act(action, std::move(target)), QStringLiteral("changing an automation"));
}

void AutomationDetail::clearToken()
{
    m_token.reset();
    Q_EMIT changed();
}
