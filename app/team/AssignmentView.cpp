/*
 * Keeps the draft of a task to be delegated, says whether and where it can go, and sends it. The
 * setters go through edit, which renews the request ID when the draft changes, so a retry of an
 * untouched draft carries the same ID. Sending works on copies, and a confirmed task is stored in
 * m_submitted. Listeners hear one signal, changed, for edits, activity and submission alike.
 */
#include "app/team/AssignmentView.h"

#include "app/kit/Composed.h"
#include "app/workspace/ChatList.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

// The destination that needs a folder on a computer; canReview and target treat it apart from the
// others.
const QString deviceVoda = QStringLiteral("device_voda");

std::optional<Record> byId(const QList<Record>& records, const QString& id)
{
    // An unset ID must not match a record that has no ID itself.
    if (id.isEmpty())
        return std::nullopt;
    for (const Record& record : records)
        if (record.id() == id)
            return record;
    return std::nullopt;
}

// Lists are read after the workspace refresh, so the request sees the computers as they are.
QCoro::Task<void> deliver(TeamRequest request, Record agent, Assignment draft,
                          QPointer<AssignmentView> view,
                          std::function<void(const Record&)> submitted)
{
    if (draft.destination == QLatin1String("device_voda"))
        co_await request.chatList.refresh();
    const QList<Record> folders = request.chatList.folders();
    const QList<Record> computers = request.chatList.devices();
    // Gets the full lists rather than the filtered ones from folders().
    const Change change = draft.change(agent, folders, computers);
    const std::shared_ptr<VudiAPI> api = request.api;
    const Record answer = co_await change.send(*api);
    const Record task = answer.object(QLatin1String("task"));
    // An answer without a task ID counts as unconfirmed. The advice to leave the instructions
    // alone matters because an edit would give the retry a new request ID.
    if (task.id().isEmpty())
        throw VudiError(
            QLatin1String("Task could not be confirmed. Retry without changing the instructions."));
    // submitted uses its pointer to the view unchecked, so this test has to come first.
    if (view)
        submitted(task);
}

} // namespace

AssignmentView::AssignmentView(TeamRequest request, Record agent, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_agent(std::move(agent)),
      m_activity(new ScreenActivity(this))
{
    if (m_agent.text(QStringLiteral("kind")) == QStringLiteral("specialist"))
        setDestination(QStringLiteral("specialist"));
    connect(m_activity, &ScreenActivity::busyChanged, this, &AssignmentView::changed);
    connect(m_activity, &ScreenActivity::problemChanged, this, &AssignmentView::changed);
}

bool AssignmentView::lead() const
{
    return m_agent.text(QStringLiteral("kind")) == QStringLiteral("tavro");
}

// The change is tried on a copy, so setting a value it already has emits nothing and keeps the ID.
// A real change gets a new ID unless the change set one itself. Turning worktree on and off again
// counts as two changes: the content is back where it began, but the ID is not.
void AssignmentView::edit(const std::function<void(Assignment&)>& change)
{
    Assignment next = m_draft;
    change(next);
    if (next == m_draft)
        return;
    if (next.requestID == m_draft.requestID)
        next.requestID = TextRules::newUuid();
    m_draft = std::move(next);
    Q_EMIT changed();
}

void AssignmentView::setObjective(const QString& objective)
{
    edit([&](Assignment& draft) { draft.objective = objective; });
}

void AssignmentView::setAcceptance(const QString& acceptance)
{
    edit([&](Assignment& draft) { draft.acceptance = acceptance; });
}

void AssignmentView::setDestination(const QString& destination)
{
    edit([&](Assignment& draft) { draft.destination = destination; });
}

void AssignmentView::setFolder(const QString& folder)
{
    edit([&](Assignment& draft) { draft.folder = folder; });
}

void AssignmentView::setWorktree(bool worktree)
{
    edit([&](Assignment& draft) { draft.worktree = worktree; });
}

QList<Record> AssignmentView::folders() const
{
    QList<Record> offered;
    const QList<Record>& computers = m_request.chatList.devices();
    for (const Record& folder : m_request.chatList.folders()) {
        if (!folder.flag(QStringLiteral("tavroDelegation")))
            continue;
        // A folder is offered only if its computer is known and online; one with an empty or
        // unmatched deviceId is dropped.
        const std::optional<Record> computer =
            byId(computers, folder.text(QStringLiteral("deviceId")));
        if (computer && computer->flag(QStringLiteral("online")))
            offered.append(folder);
    }
    return offered;
}

QString AssignmentView::location(const Record& folder) const
{
    const std::optional<Record> computer =
        byId(m_request.chatList.devices(), folder.text(QStringLiteral("deviceId")));
    const QString name = computer ? computer->text(QStringLiteral("name")) : QString();
    return composed(
        QStringLiteral("%1 · %2"),
        {name, folder.text(QStringLiteral("displayPath"), folder.text(QStringLiteral("name")))});
}

QString AssignmentView::target() const
{
    if (m_draft.destination == deviceVoda) {
        // Looked up among the offered folders, so if the chosen one's computer goes offline the
        // target falls back to the agent's name.
        if (const std::optional<Record> folder = byId(folders(), m_draft.folder))
            return location(*folder) + (m_draft.worktree ? QStringLiteral(" · New worktree")
                                                         : QStringLiteral(" · Direct edits"));
    }
    return m_agent.text(QStringLiteral("name"));
}

bool AssignmentView::canReview() const
{
    if (TextRules::trimmed(m_draft.objective).isEmpty())
        return false;
    // Depends on live lists as well as the draft: a draft that was ready stops being so when its
    // folder is no longer offered. Acceptance text is not required.
    return m_draft.destination != deviceVoda || byId(folders(), m_draft.folder).has_value();
}

QCoro::Task<void> AssignmentView::send()
{
    const QPointer<AssignmentView> self(this);
    const TeamRequest request = m_request;
    const Record agent = m_agent;
    // A snapshot: edits made while the request runs do not alter what is sent.
    const Assignment draft = m_draft;
    const std::function<void(const Record&)> submitted = [self](const Record& task) {
        self->m_submitted = task;
        Q_EMIT self->changed();
    };
    const ScreenActivity::Work work = [request, agent, draft, self, submitted] {
        return deliver(request, agent, draft, self, submitted);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::lines, success, work);
}

void AssignmentView::startSend()
{
    runDetached(send(), QStringLiteral("delegating a task"));
}
