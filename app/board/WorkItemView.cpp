/*
 * Holds one work item of the Board with its events, and sends the actions a person takes on it.
 * The text getters and permission checks read m_item, so replacing that record updates them
 * together. send() fixes the target and runs act() under m_activity; act() sends the change, takes
 * the item from the answer, loads the details again and then lets the board reload. Loads run
 * under a separate activity, m_loading. Stopping takes two steps: askStop() stores a copy of the
 * item, and confirmStop() sends the action for that copy.
 */
#include "app/board/WorkItemView.h"

#include "app/board/BoardKey.h"
#include "app/kit/Composed.h"
#include "client/actions/ActionKit.h"
#include "client/actions/Board.h"
#include "client/api/Change.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

WorkItemView::WorkItemView(BoardRequest request, Record item, std::optional<QString> room,
                           Changed changed, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_item(std::move(item)),
      m_room(std::move(room)), m_changed(std::move(changed))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &WorkItemView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &WorkItemView::changed);
    // A load problem is copied over so that one place shows both kinds. Only a set problem is
    // copied: when a load clears its own, an action's problem must stay visible.
    connect(&m_loading, &ScreenActivity::problemChanged, this, [this] {
        if (m_loading.problem())
            m_activity.setProblem(m_loading.problem());
    });
}

bool WorkItemView::mine() const
{
    // An item without a requester belongs to nobody, so the empty id is ruled out before the
    // comparison.
    const QString requester = m_item.text(key("requesterId"));
    return !requester.isEmpty() && requester == m_request.account().id();
}

QString WorkItemView::heading() const
{
    // Number 12 gives "#12"; a missing number gives "#0".
    return u'#' + QString::number(m_item.number(key("number")).value_or(0));
}

QString WorkItemView::chat() const
{
    return m_room ? composed(key("#%1"), {*m_room}) : key("Group chat");
}

QString WorkItemView::askedBy() const
{
    return mine() ? key("You") : m_item.text(key("requesterName"), key("Unprompted"));
}

QString WorkItemView::agent() const
{
    return m_item.text(key("profileName"), key("Project agent"));
}

QString WorkItemView::access() const
{
    // Any mode other than "write", a missing one included, reads as "Read only".
    return m_item.text(key("mode")) == key("write") ? key("May change files") : key("Read only");
}

bool WorkItemView::can(const char* flag) const
{
    // The permissions come from the "can" object of the item, so they change with each new record.
    return m_item.object(key("can")).flag(key(flag));
}

bool WorkItemView::decides() const
{
    return m_item.text(key("state")) == key("needs_input");
}

QString WorkItemView::decisionHeader() const
{
    return mine() ? key("Needs your answer")
                  : key("Waiting on ") + m_item.text(key("requesterName"), key("the requester"));
}

bool WorkItemView::answers() const
{
    // The flag alone is not enough: answering, allowing writes and continuing are offered only to
    // the requester.
    return mine() && can("answer");
}

bool WorkItemView::allowsWrite() const
{
    return mine() && can("allowWrite");
}

bool WorkItemView::continues() const
{
    return mine() && can("continue");
}

void WorkItemView::setAnswer(const QString& answer)
{
    m_answer = answer;
    // Each edit signals, so that whatever depends on canReply() can follow the typing.
    Q_EMIT changed();
}

bool WorkItemView::canReply() const
{
    // An answer made up only of spaces and tabs does not count as a reply.
    return !TextRules::trimmedSpacesAndTabs(m_answer).isEmpty();
}

QList<WorkItemView::Control> WorkItemView::controls() const
{
    // The order of this table is the order of the controls. Each entry pairs a permission flag
    // with its control, and only Stop sets the third field.
    const QList<std::pair<const char*, Control>> table{
        {"accept", {key("Start"), BoardAction::start()}},
        {"dismiss", {key("Dismiss"), BoardAction::dismiss()}},
        {"retry", {key("Retry"), BoardAction::retry()}},
        {"askToStop", {key("Ask to stop"), BoardAction::askToStop()}},
        {"notHelpful", {key("Not helpful"), BoardAction::notHelpful()}},
        {"stop", {key("Stop"), BoardAction::stop(), true}},
    };
    QList<Control> shown;
    for (const auto& [flag, control] : table)
        if (can(flag))
            shown.append(control);
    return shown;
}

QString WorkItemView::eventLabel(const Record& event)
{
    QString kind = event.text(key("kind"));
    kind.replace(u'_', u' ');
    return TextRules::capitalizedWords(kind);
}

QString WorkItemView::eventValue(const Record& event)
{
    const QString actor = event.text(key("actorName"));
    // An event without an actor's name shows the kind of actor instead.
    return actor.isEmpty() ? TextRules::capitalizedWords(event.text(key("actorKind"))) : actor;
}

QString WorkItemView::stopTitle() const
{
    // While a stop is being asked about, the title is built from the stored copy, so a load that
    // replaces m_item cannot change which item the question names. Number 12 with the title "Fix
    // login" gives "Stop #12 Fix login?".
    const Record& target = m_stopping ? *m_stopping : m_item;
    return key("Stop #") + QString::number(target.number(key("number")).value_or(0)) + u' ' +
           target.text(key("title"), key("Task")) + u'?';
}

void WorkItemView::reload()
{
    runDetached(load(), QStringLiteral("work item load"));
}

QCoro::Task<void> WorkItemView::load()
{
    const QString item = m_item.text(key("id"));
    const std::function<Change()> request = [item] {
        return Change::get(key("/api/work-items/") +
                           ActionKit::uuidSegment(item, key("Refresh the Board and try again.")));
    };
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::function<void(const Record&)> taking = [this](const Record& answer) {
        take(answer);
    };
    co_await m_load.run(this, m_loading, ScreenActivity::Keep::nothing, request, api, taking);
}

void WorkItemView::take(const Record& answer)
{
    const Record fresh = answer.object(key("item"));
    // An answer without a usable item keeps the current one, so the id needed for the next load is
    // not lost.
    if (!fresh.id().isEmpty())
        m_item = fresh;
    QList<Record> shown;
    for (const Record& event : answer.records(key("events")))
        if (!event.flag(key("private")))
            shown.append(event);
    // Private events are dropped before the cut, so they do not use up places. If 50 events
    // remained and eventsShown were 20, mid(30) would keep the last 20; with fewer than
    // eventsShown, qMax() holds the start at 0.
    m_events = shown.mid(qMax(0, shown.size() - eventsShown));
    Q_EMIT changed();
}

void WorkItemView::send(BoardAction action, std::optional<Record> target)
{
    // The record is copied now, so a load that finishes in between does not change what the action
    // is sent for.
    const Record record = target.value_or(m_item);
    m_activity.run([this, action, record] { return act(action, record); });
}

QCoro::Task<void> WorkItemView::act(BoardAction action, Record target)
{
    // The view may be destroyed while the request is under way. What is needed after the wait is
    // therefore copied into the coroutine, and members are touched only behind the check of this
    // pointer.
    const QPointer<WorkItemView> self(this);
    // Each call makes a new key, so two taps send two different keys.
    const QString requestKey = TextRules::newUuid();
    const Change request = action.change(target, requestKey);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Changed boardReload = m_changed;
    const Record answer = co_await request.send(*api);
    if (self) {
        // Reached only when the request succeeded; a failure throws above, and the typed answer is
        // kept.
        m_answer.clear();
        const Record fresh = answer.object(key("item"));
        if (!fresh.id().isEmpty())
            m_item = fresh;
        Q_EMIT changed();
        co_await load();
    }
    // Runs even if the view has gone, since the board still has to show the result. It uses the
    // local copy because the view may also vanish during load().
    if (boardReload)
        co_await boardReload();
}

void WorkItemView::askStop()
{
    m_stopping = m_item;
    Q_EMIT changed();
}

void WorkItemView::confirmStop()
{
    if (!m_stopping)
        return;
    // Copied out first, because reset() destroys the stored record.
    const Record held = *m_stopping;
    m_stopping.reset();
    send(BoardAction::stop(), held);
}

void WorkItemView::cancelStop()
{
    m_stopping.reset();
    Q_EMIT changed();
}
