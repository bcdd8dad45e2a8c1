/*
 * Holds the state of the memories screen and runs its requests. An action starts a detached
 * coroutine, which gives the shared ScreenActivity a piece of work; the work sends the request,
 * and the answer ends up in the members. Loads and searches each take a number from their own
 * counter, and an answer counts only while its number is still the newest. After a write the first
 * page is loaded again, so the lists come from the server and are not patched here. Listeners hear
 * rowsChanged for the lists and changed for the rest.
 */
#include "app/memories/MemoriesView.h"

#include "client/actions/MemoryList.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

// A longer query is cut to this before it is sent; m_query keeps what was typed.
constexpr qsizetype longestQuery = 2'000;

// A reload that follows a write keeps the old problem, so it does not wipe the failure the write
// has just reported. A load the person asked for keeps nothing.
ScreenActivity::Keep keepOf(bool keeping)
{
    return keeping ? ScreenActivity::Keep::oldProblem : ScreenActivity::Keep::nothing;
}

QString memoriesKey()
{
    return QStringLiteral("memories");
}

QString savedLine()
{
    return QStringLiteral("Saved");
}

} // namespace

MemoriesView::MemoriesView(MemoriesRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &MemoriesView::changed);
    // The "nothing remembered" line depends on busy, so the rows must be drawn again when a
    // request starts or ends, even if it brought no new ones.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &MemoriesView::rowsChanged);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &MemoriesView::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &MemoriesView::changed);
}

// False while a request runs, so the screen does not claim to be empty before the answer is in.
// Set results, even empty ones, have their own line.
bool MemoriesView::showsNothingRemembered() const
{
    return !m_results && m_memories.isEmpty() && !busy();
}

void MemoriesView::setQuery(const QString& query)
{
    // Returning on equal text ends the round trip in which the screen writes the query back into
    // its field.
    if (m_query == query)
        return;
    m_query = query;
    if (m_query.isEmpty() && m_results) {
        // A search still running must not bring its matches back.
        ++m_searches;
        m_results.reset();
        Q_EMIT rowsChanged();
    }
    Q_EMIT changed();
}

void MemoriesView::setDraft(const QString& draft)
{
    if (m_draft == draft)
        return;
    m_draft = draft;
    Q_EMIT changed();
}

// Does not look at busy, unlike canSave: a new memory may be sent while another request runs.
bool MemoriesView::canRemember() const
{
    return !TextRules::trimmed(m_draft).isEmpty();
}

void MemoriesView::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT changed();
}

bool MemoriesView::canSave() const
{
    return !TextRules::trimmed(m_text).isEmpty() && !busy();
}

// Both members are set before the signal, because a listener may open the edit sheet at once and
// read them.
void MemoriesView::edit(const Record& memory)
{
    m_text = memory.text(QStringLiteral("content"));
    m_editing = memory;
    Q_EMIT changed();
}

// Ignored while a request runs, so an edit is not dropped in the middle of its save. The second
// check covers the sheet closing after a successful save, when there is nothing left to cancel.
void MemoriesView::cancelEdit()
{
    if (busy() || !m_editing)
        return;
    m_editing.reset();
    Q_EMIT changed();
}

// An item whose reason is not in the table is offered the choices listed for "report".
QList<MemoryAction::Choice> MemoriesView::answers(const Record& item)
{
    const QHash<QString, QList<MemoryAction::Choice>>& table = MemoryAction::choices();
    const auto found = table.constFind(item.text(QStringLiteral("reason")));
    return found != table.cend() ? found.value() : table.value(QStringLiteral("report"));
}

QString MemoriesView::question(const Record& item)
{
    return MemoryAction::title(item);
}

void MemoriesView::reload()
{
    runDetached(page(false, false), QStringLiteral("loading the memories"));
}

void MemoriesView::loadMore()
{
    // An empty cursor means there is no further page.
    if (m_next.isEmpty())
        return;
    runDetached(page(true, false), QStringLiteral("loading more memories"));
}

void MemoriesView::submitSearch()
{
    runDetached(search(false), QStringLiteral("searching the memories"));
}

void MemoriesView::remember()
{
    if (!canRemember())
        return;
    runDetached(write(Write::create, Record(), m_draft, QStringLiteral("Remembered")),
                QStringLiteral("remembering"));
}

void MemoriesView::forget(const Record& memory)
{
    runDetached(write(Write::forget, memory, QString(), QStringLiteral("Forgotten")),
                QStringLiteral("forgetting a memory"));
}

void MemoriesView::undoForget()
{
    if (!m_forgotten)
        return;
    runDetached(write(Write::restore, *m_forgotten, QString(), QStringLiteral("Restored")),
                QStringLiteral("restoring a memory"));
}

void MemoriesView::saveEdit()
{
    if (!m_editing || !canSave())
        return;
    runDetached(save(*m_editing), QStringLiteral("saving a memory"));
}

void MemoriesView::decideItem(const QString& action, const Record& item)
{
    runDetached(
        decide(action, item.object(QStringLiteral("memory")), item.object(QStringLiteral("other"))),
        QStringLiteral("answering a memory review"));
}

// The number is taken before the request starts, which makes older loads stale at once. Say the
// first load is 1, "Load more" is 2 and a reload is 3: when the answer to 2 comes in, 2 differs
// from m_pages, so its rows are not appended to the new first page.
QCoro::Task<void> MemoriesView::page(bool more, bool keeping)
{
    const quint64 number = ++m_pages;
    const ScreenActivity::Keep keep = keepOf(keeping);
    const std::optional<QString> noDoneLine;
    // Two quick calls to loadMore send the same cursor, but only the later answer is appended, so
    // no page appears twice.
    const QString cursor = more ? m_next : QString();
    const std::optional<QString> project = m_context.project;
    // The lambda is not a coroutine itself. It passes its captures as arguments, which fetchPage
    // copies into its own frame and can use after it has been suspended.
    const ScreenActivity::Work work = [this, number, more, cursor, project] {
        return fetchPage(number, more, MemoryList::page(project, cursor));
    };
    co_await m_activity.run(keep, noDoneLine, work);
}

QCoro::Task<void> MemoriesView::fetchPage(quint64 number, bool more, Change request)
{
    // The view can be destroyed while the request is under way. The guard tells so afterwards, and
    // the local api pointer keeps the client alive until the answer is in.
    QPointer<MemoriesView> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    std::exception_ptr failure;
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        // The error is held back so that the check on the number comes first for failures too;
        // after it, the rethrow hands the error to the runner.
        failure = std::current_exception();
    }
    // A superseded load writes nothing, not even its failure.
    if (!self || number != m_pages)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    QList<Record> memories = answer.records(memoriesKey());
    if (more)
        m_memories.append(memories);
    else
        m_memories = std::move(memories);
    m_next = answer.text(QStringLiteral("next"));
    // The review queue is taken from the first page only; further pages leave it as it is.
    if (!more)
        m_review = answer.records(QStringLiteral("review"));
    Q_EMIT rowsChanged();
    Q_EMIT changed();
}

QCoro::Task<void> MemoriesView::search(bool keeping)
{
    const QString trimmed = TextRules::trimmed(m_query);
    // A blank query sends nothing. Raising the counter makes a running search stale, so its
    // matches cannot appear after the list is back.
    if (trimmed.isEmpty()) {
        ++m_searches;
        if (m_results) {
            m_results.reset();
            Q_EMIT rowsChanged();
            Q_EMIT changed();
        }
        co_return;
    }
    // Searches have their own counter, so a page load and a search do not cancel each other.
    const quint64 number = ++m_searches;
    const ScreenActivity::Keep keep = keepOf(keeping);
    const std::optional<QString> noDoneLine;
    const QString sent = TextRules::graphemePrefix(trimmed, longestQuery);
    const std::optional<QString> project = m_context.project;
    const ScreenActivity::Work work = [this, number, sent, project] {
        return fetchSearch(number, MemoryList::search(project, sent));
    };
    co_await m_activity.run(keep, noDoneLine, work);
}

QCoro::Task<void> MemoriesView::fetchSearch(quint64 number, Change request)
{
    QPointer<MemoriesView> self(this);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    std::exception_ptr failure;
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || number != m_searches)
        co_return;
    if (failure)
        std::rethrow_exception(failure);
    // An empty list is still set here, which means "no matches"; unset means that no search is
    // shown.
    m_results = answer.records(memoriesKey());
    Q_EMIT rowsChanged();
    Q_EMIT changed();
}

// Repeats the search only if matches are on screen. Both steps keep the problem of the write
// before them.
QCoro::Task<void> MemoriesView::refresh()
{
    QPointer<MemoriesView> self(this);
    co_await page(false, true);
    if (!self || !m_results)
        co_return;
    co_await search(true);
}

// Shared by create, forget and restore. The done line is shown by the runner, and the refresh
// follows without a check for a problem.
QCoro::Task<void> MemoriesView::write(Write kind, Record memory, QString draft, QString doneLine)
{
    QPointer<MemoriesView> self(this);
    const std::optional<QString> success = doneLine;
    const ScreenActivity::Work work = [this, kind, memory, draft] {
        return send(kind, memory, draft);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    co_await refresh();
}

QCoro::Task<void> MemoriesView::send(Write kind, Record memory, QString draft)
{
    QPointer<MemoriesView> self(this);
    const MemoryAction action = kind == Write::create   ? MemoryAction::create(draft)
                                : kind == Write::forget ? MemoryAction::forget()
                                                        : MemoryAction::restore();
    const std::optional<Record> noOther;
    const Change request = action.change(memory, m_context.project, noOther);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
    if (!self)
        co_return;
    // Only the memory forgotten last can be restored. Creating or restoring one ends the offer to
    // undo.
    if (kind == Write::forget) {
        m_forgotten = memory;
    } else {
        // Clears the draft only if it is still the text that was sent, so words typed during the
        // request are kept.
        if (kind == Write::create && m_draft == draft)
            m_draft.clear();
        m_forgotten.reset();
    }
    Q_EMIT changed();
}

QCoro::Task<void> MemoriesView::save(Record memory)
{
    QPointer<MemoriesView> self(this);
    const std::optional<QString> success = savedLine();
    const std::optional<Record> noOther;
    // The text is fixed here, before the run, so typing during the save does not change what is
    // sent.
    const MemoryAction action = MemoryAction::edit(m_text);
    const std::optional<QString> project = m_context.project;
    const ScreenActivity::Work work = [this, action, memory, project, noOther] {
        return sendChange(action.change(memory, project, noOther));
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    // After a failure the edit stays open with its text, ready for another try.
    if (!self || problem())
        co_return;
    m_editing.reset();
    Q_EMIT changed();
    co_await refresh();
}

QCoro::Task<void> MemoriesView::decide(QString action, Record memory, Record other)
{
    QPointer<MemoriesView> self(this);
    const std::optional<QString> success = savedLine();
    const MemoryAction decision = MemoryAction::review(action);
    const std::optional<QString> project = m_context.project;
    const std::optional<Record> second = other;
    const ScreenActivity::Work work = [this, decision, memory, project, second] {
        return sendChange(decision.change(memory, project, second));
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    // The first page also carries the review queue, so this load is what brings the queue up to
    // date.
    co_await page(false, true);
}

// The request is taken by value and so lives in this frame until the answer. Nothing of the view
// is touched after the wait, so no guard is needed, and errors pass on to the runner.
QCoro::Task<void> MemoriesView::sendChange(Change request)
{
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
}
