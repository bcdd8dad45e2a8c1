/*
 * Finds a project's coordinator chat, or asks the server to set one up on the chosen harness. The
 * chat isn't stored here: chat() searches the shared list on each call, so a finished set-up shows
 * up through that list. Set-up runs from startSetUp() through setUp() and the activity to send(),
 * and the activity's busy and problem signals are passed on as changed.
 */
#include "app/projects/CoordinatorView.h"

#include "app/projects/ProjectChats.h"
#include "client/actions/ProjectRequest.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>

namespace {

QString pi()
{
    return QStringLiteral("pi");
}

QString dsh()
{
    return QStringLiteral("dsh");
}

Record answeredChat(const Record& answer)
{
    return answer.object(QStringLiteral("chat"));
}

VudiError unverified()
{
    return VudiError(QStringLiteral("Coordinator could not be verified."));
}

} // namespace

// m_harness starts as pi, so the closing show() alters it only when the account's default is dsh.
// Listeners can't be connected yet at that point and must read the first state themselves.
CoordinatorView::CoordinatorView(ProjectsRequest request, Record project, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_project(std::move(project)), m_harness(pi())
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &CoordinatorView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &CoordinatorView::changed);
    if (m_request.watchChats)
        m_request.watchChats(this, [this] { Q_EMIT changed(); });
    show();
}

const QList<CoordinatorView::Harness>& CoordinatorView::harnesses()
{
    static const QList<Harness> all{{QStringLiteral("Pi"), pi()}, {QStringLiteral("DSH"), dsh()}};
    return all;
}

std::optional<Record> CoordinatorView::chat() const
{
    const QString project = m_project.id();
    for (const Record& chat : m_request.chats())
        if (ProjectChats::inProject(chat, project) && ProjectChats::coordinates(chat))
            return chat;
    return std::nullopt;
}

// For example, "in_progress" becomes "in progress" and then "In Progress".
QString CoordinatorView::statusText(const Record& chat)
{
    QString status = chat.text(QStringLiteral("status"));
    status.replace(QLatin1Char('_'), QLatin1Char(' '));
    return TextRules::capitalizedWords(status);
}

void CoordinatorView::setHarness(QString harness)
{
    // An unchanged value emits nothing, which spares listeners a needless redraw.
    if (harness == m_harness)
        return;
    m_harness = std::move(harness);
    Q_EMIT changed();
}

void CoordinatorView::show()
{
    // Any default other than dsh, a missing one included, falls back to pi.
    const bool preset = m_request.account().text(QStringLiteral("defaultHarness")) == dsh();
    setHarness(preset ? dsh() : pi());
}

void CoordinatorView::startSetUp()
{
    runDetached(setUp(), QStringLiteral("setting up a project coordinator"));
}

QCoro::Task<void> CoordinatorView::setUp()
{
    // The lambda isn't a coroutine itself; it just hands over the task made by send().
    const ScreenActivity::Work work = [this] {
        return send();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, std::nullopt, work);
}

QCoro::Task<void> CoordinatorView::send()
{
    // The view may be destroyed while the request is under way. What is needed after the wait is
    // therefore copied into locals first, and self tells whether members may still be touched.
    const QPointer<CoordinatorView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString project = m_project.id();
    const Change request = ProjectRequest::coordinator(project, m_harness);
    const Record answer = co_await request.send(*api);
    const Record chat = answeredChat(answer);
    // An answer counts as success only if its chat belongs to this project; otherwise the error
    // goes to the activity that runs the work.
    if (!ProjectChats::inProject(chat, project))
        throw unverified();
    if (!self)
        co_return;
    if (m_request.updateChat)
        m_request.updateChat(chat);
    // A copy of the function stays alive in this coroutine even if the view and its m_request go
    // away during the refresh.
    const std::function<QCoro::Task<void>()> refresh = m_request.refresh;
    if (refresh)
        co_await refresh();
}

void CoordinatorView::open()
{
    // Without a coordinator nothing opens and the sheet stays; with one, closed is emitted even if
    // no openChat function was given.
    const std::optional<Record> found = chat();
    if (!found)
        return;
    if (m_request.openChat)
        m_request.openChat(*found);
    Q_EMIT closed();
}
