/*
 * Loads the attention items and the task list side by side and presents the items as one of two
 * views, chosen by m_updates: news to read, or things that wait for the person. shown() works out
 * the visible items afresh from the last successful load. act() admits one action at a time;
 * perform() sends it and loads again before the view stops being busy. m_reads numbers the loads
 * so that an outdated answer is dropped, and m_resent holds the retried commands until a load that
 * began after they ended.
 */
#include "app/tasks/InboxView.h"

#include "app/kit/Composed.h"
#include "app/kit/ErrorText.h"
#include "app/kit/Words.h"
#include "app/tasks/TaskWords.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AgentTaskRequest.h"
#include "client/actions/ISOTime.h"
#include "client/api/VudiAPI.h"
#include "client/async/Cancellation.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"

#include <QPointer>
#include <QSet>

// The texts live out here, not in the coroutines (see CONTRIBUTING.md).
namespace {

QString text(const Record& item, const char* key)
{
    return item.text(QLatin1String(key));
}

// Splits the items between the two views: shown() lists these in one and skips them in the other.
// A completed task is an update, a task in needs_input is not, and the aged flag makes an update
// of an item whatever its kind.
bool isUpdate(const Record& item)
{
    const QString kind = text(item, "kind");
    const QString state = text(item, "state");
    const bool finishedTask =
        kind == QLatin1String("task") &&
        (state == QLatin1String("completed") || state == QLatin1String("failed") ||
         state == QLatin1String("cancelled"));
    return finishedTask || kind == QLatin1String("watch_update") ||
           item.flag(QStringLiteral("aged"));
}

// A resend in flight is kept by every load until it ends.
QDateTime distantFuture()
{
    // Lies far beyond real clock times, so the comparison with a load's start can't drop the
    // marker.
    return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC);
}

QList<Record> itemsOf(const Record& answer)
{
    return answer.records(QStringLiteral("items"));
}

QList<Record> tasksOf(const Record& answer)
{
    return answer.records(QStringLiteral("tasks"));
}

std::optional<Record> firstWithId(const QList<Record>& records, const QString& id)
{
    for (const Record& record : records)
        if (text(record, "id") == id)
            return record;
    return std::nullopt;
}

} // namespace

InboxView::InboxView(TasksRequest request, bool updates, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_updates(updates)
{}

QString InboxView::title() const
{
    return m_updates ? QStringLiteral("Updates") : QStringLiteral("Needs you");
}

void InboxView::setFilter(const QString& filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT changed();
}

QList<Record> InboxView::shown() const
{
    const QList<Record> all = m_items.value_or(QList<Record>());
    QList<Record> listed;
    if (m_updates) {
        for (const Record& item : all)
            if (isUpdate(item))
                listed.append(item);
        return listed;
    }
    // A question or consent stands for its task, even when it is itself aged or hidden.
    QSet<QString> covered;
    // A pass of its own, since a task may be listed ahead of its question. If T1 has both a task
    // item and a question, the question is kept and the task item is skipped below.
    for (const Record& item : all) {
        const QString kind = text(item, "kind");
        if ((kind == QLatin1String("question") || kind == QLatin1String("consent")) &&
            !text(item, "taskId").isEmpty())
            covered.insert(text(item, "taskId"));
    }
    for (const Record& item : all) {
        const QString kind = text(item, "kind");
        if (isUpdate(item))
            continue;
        if (kind == QLatin1String("task") && covered.contains(text(item, "taskId")))
            continue;
        // A question is held back while its supervision state is something other than "user"; one
        // without a state is listed.
        const QString supervision = item.object(QStringLiteral("request"))
                                        .object(QStringLiteral("supervision"))
                                        .text(QStringLiteral("state"));
        if (kind == QLatin1String("question") && !supervision.isEmpty() &&
            supervision != QLatin1String("user"))
            continue;
        // The filter is compared with the names group() returns, so apart from All it has to be
        // Questions, Approvals or Problems; other text matches nothing. The updates view has
        // returned by now and ignores it.
        if (m_filter != QLatin1String("All") && group(item) != m_filter)
            continue;
        listed.append(item);
    }
    return listed;
}

bool InboxView::empty() const
{
    // False before the first successful load, when nothing is known yet. A filter that leaves no
    // items does count as empty.
    return m_items && shown().isEmpty();
}

QString InboxView::group(const Record& item)
{
    static const QStringList approvals{
        QStringLiteral("consent"), QStringLiteral("library_save"), QStringLiteral("memory_review"),
        QStringLiteral("routine_approval"), QStringLiteral("tavro_action")};
    const QString kind = text(item, "kind");
    if (kind == QLatin1String("question"))
        return QStringLiteral("Questions");
    if (approvals.contains(kind))
        return QStringLiteral("Approvals");
    // The catch-all: commands, unfinished tasks and kinds not listed above all land here.
    return QStringLiteral("Problems");
}

QString InboxView::label(const Record& item)
{
    static const QHash<QString, QString> titles{
        {QStringLiteral("question"), QStringLiteral("Question")},
        {QStringLiteral("consent"), QStringLiteral("Consent needed")},
        {QStringLiteral("library_save"), QStringLiteral("File to save")},
        {QStringLiteral("memory_review"), QStringLiteral("Memories to review")},
        {QStringLiteral("routine_approval"), QStringLiteral("A routine waits for your approval")},
        {QStringLiteral("tavro_action"), QStringLiteral("Tavro action waits for you")},
    };
    const QString kind = text(item, "kind");
    const QString state = text(item, "state");
    // Kinds with a fixed title are settled here; those below depend on the state or on the item's
    // own text. An unknown kind still gets a label, spelled from its name.
    if (const auto title = titles.find(kind); title != titles.end())
        return *title;
    if (kind == QLatin1String("command"))
        return state == QLatin1String("recovery") ? QStringLiteral("Message needs review")
                                                  : QStringLiteral("Message failed");
    if (kind == QLatin1String("watch_update"))
        return item.object(QStringLiteral("watchUpdate"))
            .text(QStringLiteral("title"), QStringLiteral("Watch update"));
    if (kind == QLatin1String("task"))
        return state == QLatin1String("completed") ? QStringLiteral("Result ready")
                                                   : TaskWords::label(item);
    return TaskWords::spelled(kind);
}

QString InboxView::quoted(const Record& item)
{
    const QString line = item.object(QStringLiteral("context")).text(QStringLiteral("firstLine"));
    return line.isEmpty() ? QString() : composed(QStringLiteral("“%1”"), {line});
}

QString InboxView::when(const Record& item)
{
    const std::optional<QDateTime> time = ISOTime::date(text(item, "createdAt"));
    return time ? Words::moment(time->toLocalTime()) : QString();
}

QString InboxView::warning(const Record& item)
{
    const QString why = item.object(QStringLiteral("context")).text(QStringLiteral("why"));
    QStringList parts{why.isEmpty() ? QString() : isolated(why),
                      text(item, "state") == QLatin1String("recovery")
                          ? QStringLiteral("It may have run partly. Read what already happened "
                                           "in the chat before sending it again: a new copy can "
                                           "repeat its steps.")
                          : QStringLiteral("It is sent again as a new message.")};
    // Removes the slot of a missing reason, so the text doesn't start with a space.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

InboxView::Route InboxView::route(const Record& item)
{
    // The taskId decides first: with one, a postId leads to the web page and its absence to the
    // task page. Without a taskId the item goes to Commands, even if it has a postId.
    if (!text(item, "taskId").isEmpty())
        return text(item, "postId").isEmpty() ? Route::TaskPage : Route::WebPage;
    return Route::Commands;
}

bool InboxView::clearsBlocker(const Record& item)
{
    return route(item) == Route::TaskPage && text(item, "kind") == QLatin1String("task") &&
           text(item, "state") == QLatin1String("needs_input") &&
           !text(item, "blockerSeq").isEmpty();
}

std::optional<Record> InboxView::task(const Record& item) const
{
    return firstWithId(m_tasks, text(item, "taskId"));
}

std::optional<Record> InboxView::chat(const Record& item) const
{
    return firstWithId(m_request.chatList.chats(), text(item, "chatId"));
}

QString InboxView::context(const Record& item) const
{
    QStringList parts;
    // The title falls back to the last message and then to "New chat". A chat or project that the
    // chat list doesn't hold is left out.
    if (const std::optional<Record> found = chat(item))
        parts.append(found->text(QStringLiteral("title"), found->text(QStringLiteral("lastMessage"),
                                                                      QStringLiteral("New chat"))));
    if (const std::optional<Record> project =
            firstWithId(m_request.chatList.projects(), text(item, "projectId")))
        parts.append(text(*project, "name"));
    return joined(parts);
}

QCoro::Task<void> InboxView::load()
{
    // Read before the requests go out, because only a resend that had ended by then is sure to
    // show in their answers. One ending at 10:00:05 is dropped by a load begun at 10:00:06, but
    // not by one begun at 10:00:04.
    const QDateTime start = m_request.clock.wallTime();
    const quint64 generation = ++m_reads;
    const QPointer<InboxView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const Change attentionRequest = AgentTaskRequest::attention();
    const Change tasksRequest = AgentTaskRequest::tasks();
    const Cancellation abandon;
    // Both requests start before either is awaited, so they run side by side. The tasks request
    // takes the cancellation, which lets a failed attention request call it off.
    QCoro::Task<Record> attentionAnswer = attentionRequest.send(*api);
    QCoro::Task<Record> tasksAnswer = tasksRequest.send(*api, abandon);
    std::optional<QString> failure;
    Record attention;
    Record tasks;
    try {
        attention = co_await std::move(attentionAnswer);
    } catch (...) {
        failure = errorText(std::current_exception());
        abandon.cancel();
    }
    // Awaited even after a cancellation. The first failure is kept, so an error caused by calling
    // this request off doesn't hide the real one.
    try {
        tasks = co_await std::move(tasksAnswer);
    } catch (...) {
        if (!failure)
            failure = errorText(std::current_exception());
    }
    if (!self || generation != m_reads)
        co_return;
    if (failure) {
        m_problem = failure;
        Q_EMIT changed();
        co_return;
    }
    // Both answers have arrived at this point, so items and tasks come from the same load. A
    // failure returns earlier and leaves the previous pair in place.
    m_items = itemsOf(attention);
    m_tasks = tasksOf(tasks);
    // A resend that ended before this load began is now whatever the server lists. The clock
    // counts whole milliseconds, so an end within the load's first millisecond counts as before.
    for (auto marker = m_resent.begin(); marker != m_resent.end();)
        marker = marker.value() <= start ? m_resent.erase(marker) : std::next(marker);
    m_problem.reset();
    Q_EMIT changed();
}

void InboxView::reload()
{
    runDetached(load(), QStringLiteral("loading the inbox"));
}

void InboxView::act(InboxAction action, const Record& item)
{
    if (m_busy)
        return;
    m_busy = true;
    const QString command = text(item, "commandId");
    if (action == InboxAction::retry())
        m_resent.insert(command, distantFuture());
    // Outdates a load already in flight, whose answer may predate the action; perform() starts a
    // new one afterwards.
    ++m_reads;
    Q_EMIT changed();
    runDetached(perform(action, item, command), QStringLiteral("acting on an inbox item"));
}

QCoro::Task<void> InboxView::perform(InboxAction action, Record item, QString command)
{
    const QPointer<InboxView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    std::optional<QString> message;
    try {
        const Change change = action.change(item);
        co_await change.send(*api);
    } catch (...) {
        message = errorText(std::current_exception());
    }
    if (!self)
        co_return;
    // Puts the actual end in place of the far date, after a failed send too, so the load that
    // follows can drop the marker. A command without a marker is left alone.
    if (m_resent.contains(command))
        m_resent.insert(command, m_request.clock.wallTime());
    co_await load();
    if (!self)
        co_return;
    // Has to come after load(), which clears m_problem when it succeeds and would wipe out the
    // action's own error.
    if (message)
        m_problem = message;
    m_busy = false;
    Q_EMIT changed();
}

void InboxView::askRetry(const Record& item)
{
    m_retrying = item;
    Q_EMIT changed();
}

void InboxView::confirmRetry()
{
    if (!m_retrying)
        return;
    // Emptied before act(), so a second confirmation finds nothing and the changed() sent by act()
    // no longer shows the question.
    const Record item = *std::exchange(m_retrying, std::nullopt);
    act(InboxAction::retry(), item);
}

void InboxView::dismissRetry()
{
    if (!m_retrying)
        return;
    m_retrying.reset();
    Q_EMIT changed();
}

void InboxView::reviewConversation(const Record& item)
{
    // Does nothing when the item's chat isn't in the chat list.
    if (const std::optional<Record> found = chat(item))
        m_request.finish(*found);
}
