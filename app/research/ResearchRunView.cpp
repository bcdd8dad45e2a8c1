/*
 * Keeps a copy of one run and derives from it, from `m_connected` and from the account's projects
 * what the run's page shows and offers. stop() sends its request and then goes through
 * reloadKeeping(), which replaces the copy when the answer holds the run and afterwards reloads
 * the list through `m_changed`. These are coroutines and the page can be destroyed while they
 * wait, so both check a QPointer to themselves before touching members again.
 */
#include "app/research/ResearchRunView.h"

#include "app/kit/Words.h"
#include "app/research/ResearchLinks.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"
#include "client/actions/ResearchAction.h"
#include "client/actions/ResearchRead.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

constexpr qint64 firstRepeat = 2;

QString idKey()
{
    return QStringLiteral("id");
}

QString stoppingLine()
{
    return QStringLiteral("Stopping");
}

// The first of the answer's runs with the id of `run`.
std::optional<Record> sameRun(const Record& answer, const Record& run)
{
    const QString id = run.text(idKey());
    for (const Record& listed : answer.records(QStringLiteral("runs")))
        if (listed.text(idKey()) == id)
            return listed;
    return std::nullopt;
}

// Follow-up, publishing and the note about connecting all depend on this exact word; another
// outcome offers none of them.
bool accepted(const Record& run)
{
    return run.text(QStringLiteral("outcome")) == QLatin1String("accepted");
}

} // namespace

ResearchRunView::ResearchRunView(ResearchRequest context, Record run, bool connected,
                                 std::function<void()> close, Changed changed, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_run(std::move(run)), m_connected(connected),
      m_close(std::move(close)), m_changed(std::move(changed))
{
    // The drawn page listens to changed() alone, so news of the activity has to be passed on
    // through it to cause a redraw.
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ResearchRunView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ResearchRunView::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ResearchRunView::changed);
}

// Gives nothing when the account's list does not hold the project; the page then leaves out its
// project row and offersPublish() says no.
std::optional<Record> ResearchRunView::project() const
{
    const QString id = m_run.text(QStringLiteral("projectId"));
    for (const Record& project : m_context.chatList.projects())
        if (project.text(idKey()) == id)
            return project;
    return std::nullopt;
}

QString ResearchRunView::stateWord() const
{
    return ResearchAction::state(m_run);
}

QString ResearchRunView::started() const
{
    return Words::date(m_run.text(QStringLiteral("startedAt")));
}

// A missing number and 1 both give nothing; 2 gives "2".
std::optional<QString> ResearchRunView::attempt() const
{
    const std::optional<qint64> number = m_run.number(QStringLiteral("attempt"));
    if (!number || *number < firstRepeat)
        return std::nullopt;
    return QString::number(*number);
}

QString ResearchRunView::published() const
{
    return lastComponents(m_run.strings(QStringLiteral("publishedPaths")));
}

QString ResearchRunView::lastComponents(const QStringList& paths)
{
    // "a/b/report.pdf" and "notes.md" become "report.pdf, notes.md". Empty parts are skipped, so
    // "outputs/data/" gives "data"; a path of slashes alone has no parts and is kept as it is.
    QStringList names;
    for (const QString& path : paths) {
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        names.append(parts.isEmpty() ? path : parts.last());
    }
    return names.join(QStringLiteral(", "));
}

bool ResearchRunView::opensChat() const
{
    return !m_run.text(QStringLiteral("chatId")).isEmpty();
}

std::optional<QUrl> ResearchRunView::notebookLink() const
{
    return ResearchLinks::handoff(m_run.text(QStringLiteral("vantryUrl")),
                                  m_run.text(QStringLiteral("taskId")));
}

bool ResearchRunView::offersFollowUp() const
{
    return m_connected && accepted(m_run);
}

bool ResearchRunView::offersPublish() const
{
    // Publishing needs everything a follow-up needs, and is offered only while the run has no
    // published paths.
    if (!offersFollowUp() || !m_run.strings(QStringLiteral("publishedPaths")).isEmpty())
        return false;
    const std::optional<Record> found = project();
    // "owner" is also the fallback, so a project without a role counts as the person's own.
    return found &&
           found->text(QStringLiteral("role"), QStringLiteral("owner")) == QLatin1String("owner");
}

bool ResearchRunView::asksToConnect() const
{
    return !m_connected && accepted(m_run);
}

bool ResearchRunView::canStop() const
{
    // This tests for the one final state instead of listing the running ones, so a state unknown
    // to this code still offers the stop.
    return m_run.text(QStringLiteral("state")) != QLatin1String("ended");
}

void ResearchRunView::openChat()
{
    const QString chat = m_run.text(QStringLiteral("chatId"));
    if (chat.isEmpty())
        return;
    ChatList& chatList = m_context.chatList;
    // A chat the list does not hold gets a minimal record with its id and the run's id, so that
    // there is something to put into the list and select.
    const Record record = chatList.find(chat).value_or(Record(
        QJsonObject{{idKey(), chat}, {QStringLiteral("researchRunId"), m_run.text(idKey())}}));
    chatList.setQuery(QString());
    chatList.update(record);
    m_context.openChat.select(record.text(idKey()));
    // This comes last: closing the sheet may destroy this object, so no member may be used
    // afterwards.
    m_close();
}

QCoro::Task<void> ResearchRunView::reload()
{
    co_await reloadKeeping(ScreenActivity::Keep::nothing);
}

QCoro::Task<void> ResearchRunView::reloadList()
{
    // The copy lives in this coroutine's frame, so the callback and whatever its lambda captured
    // last until the reload is over, even if the page is destroyed meanwhile.
    const Changed changedList = m_changed;
    co_await changedList();
}

QCoro::Task<void> ResearchRunView::reloadKeeping(ScreenActivity::Keep keep)
{
    const QPointer<ResearchRunView> self(this);
    const Change request = ResearchRead::run(m_run);
    const auto take = [this](const Record& answer) {
        // An answer without this run leaves the old copy in place and signals nothing.
        if (const std::optional<Record> listed = sameRun(answer, m_run)) {
            m_run = *listed;
            Q_EMIT changed();
        }
    };
    co_await m_loads.run(this, m_activity, keep, request, m_context.api, take);
    // `m_changed` is a member, so it may be read only after this check.
    if (!self)
        co_return;
    const Changed changedList = m_changed;
    co_await changedList();
}

QCoro::Task<void> ResearchRunView::stop()
{
    const QPointer<ResearchRunView> self(this);
    const Record run = m_run;
    const std::shared_ptr<VudiAPI> api = m_context.api;
    // The work captures copies instead of `this`, and as a local of this coroutine it outlives the
    // send it is awaited for. The request therefore does not depend on the page or on a later
    // change of m_run.
    const ScreenActivity::Work work = [run, api]() -> QCoro::Task<void> {
        const ResearchAction action = ResearchAction::stop();
        const Change request = action.change(run);
        co_await request.send(*api);
    };
    const std::optional<QString> success = stoppingLine();
    co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self)
        co_return;
    // reload() would not do here, because it passes Keep::nothing.
    co_await reloadKeeping(ScreenActivity::Keep::oldProblem);
}

void ResearchRunView::startStop()
{
    // A button's click cannot await a task, so the stop runs detached.
    runDetached(stop(), QStringLiteral("stopping a research run"));
}
