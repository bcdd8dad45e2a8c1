/*
 * Holds the state behind the project page: the loaded invitations, whether an answer is being
 * sent, and the last problem. The start methods and reload run the coroutines detached, and
 * results come back through the changed signal, after which a view reads everything again. A
 * refresh runs the request's own refresh function and then loads the invitations; an answer is
 * sent first and then followed by the same two steps. The object may be deleted during a wait, so
 * refresh and respond test a QPointer before they touch members again.
 */
#include "app/projects/ProjectsView.h"

#include "app/kit/ErrorText.h"
#include "client/actions/ProjectAction.h"
#include "client/actions/ProjectRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString invitationsKey()
{
    return QStringLiteral("invitations");
}

} // namespace

ProjectsView::ProjectsView(ProjectsRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ProjectsView::changed);
    if (m_request.watchProjects)
        m_request.watchProjects(this, [this] { Q_EMIT changed(); });
}

QString ProjectsView::roleText(const Record& project)
{
    // Splitting keeps empty pieces, so double spaces survive the join: "team ADMIN" becomes "Team
    // Admin".
    QStringList words = project.text(QStringLiteral("role")).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

void ProjectsView::reload()
{
    runDetached(load(), QStringLiteral("loading the project invitations"));
}

void ProjectsView::startRefresh()
{
    runDetached(refresh(), QStringLiteral("refreshing the projects"));
}

void ProjectsView::startRespond(const Record& invitation, bool accept)
{
    runDetached(respond(invitation, accept), QStringLiteral("answering a project invitation"));
}

QCoro::Task<void> ProjectsView::load()
{
    const Change request = ProjectRequest::invitations();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_invitations = answer.records(invitationsKey());
        m_activity.setProblem(std::nullopt);
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::lines, request, m_request.api,
                         take);
}

QCoro::Task<void> ProjectsView::refresh()
{
    const QPointer<ProjectsView> self(this);
    // The copy lives in the coroutine, so the function outlasts this object while it runs.
    const std::function<QCoro::Task<void>()> lists = m_request.refresh;
    co_await lists();
    if (self)
        co_await load();
}

QCoro::Task<void> ProjectsView::respond(Record invitation, bool accept)
{
    // A second answer is dropped, not queued, until the first has ended.
    if (m_answering)
        co_return;
    const QPointer<ProjectsView> self(this);
    // Copies, so the answer ends even when the page closes meanwhile.
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::function<QCoro::Task<void>()> refresh = m_request.refresh;
    const QString actor = m_request.account().id();
    setAnswering(true);
    std::exception_ptr failure;
    try {
        const Change change = ProjectAction::invitation(accept).change(invitation, actor);
        co_await change.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // After a failed send nothing is loaded again, so the invitation stays listed for another
        // try.
        if (!self)
            co_return;
        m_activity.setProblem(errorText(failure));
        setAnswering(false);
        co_return;
    }
    co_await refresh();
    if (!self)
        co_return;
    // The list stays off until this load has ended, so the answered invitation cannot be clicked
    // again while it is still shown.
    co_await load();
    if (self)
        setAnswering(false);
}

void ProjectsView::setAnswering(bool answering)
{
    if (answering == m_answering)
        return;
    m_answering = answering;
    Q_EMIT changed();
}
