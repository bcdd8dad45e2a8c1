/*
 * Holds the state behind a coworker's page: the agent and gate records it was given, the server
 * page now open, and the activity that runs messaging. Opening a page stores it and emits
 * pageChanged; pageClosed clears it and emits again, so listeners must handle both cases.
 * Messaging runs in a free coroutine on copies, which lets the view be destroyed while the request
 * is under way.
 */
#include "app/team/AgentView.h"

#include "client/actions/TeamRead.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

// The parameters are taken by value so that they live in the coroutine's frame across the wait,
// independent of the view.
QCoro::Task<void> openHome(std::shared_ptr<VudiAPI> api, QString profile,
                           TeamRequest::Finish finish, QPointer<QObject> alive)
{
    const Change request = TeamRead::home(profile);
    const Record answer = co_await request.send(*api);
    const Record home = answer.object(QLatin1String("home"));
    if (home.id().isEmpty())
        throw VudiError(QLatin1String("No current conversation."));
    // The view may have gone during the wait; its opener is then not called.
    if (alive)
        finish(home);
}

} // namespace

AgentView::AgentView(TeamRequest request, Record agent, Record gate, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_agent(std::move(agent)),
      m_gate(std::move(gate)), m_activity(new ScreenActivity(this))
{}

QString AgentView::name() const
{
    return m_agent.text(QStringLiteral("name"));
}

bool AgentView::active() const
{
    return m_agent.text(QStringLiteral("state")) == QStringLiteral("active");
}

bool AgentView::admissionOpen() const
{
    return m_gate.flag(QStringLiteral("admissionOpen"));
}

bool AgentView::team() const
{
    return m_gate.flag(QStringLiteral("team"));
}

void AgentView::showPage(ServerPage::Kind kind)
{
    m_page = ServerPage(kind, m_agent.id());
    Q_EMIT pageChanged();
}

void AgentView::openWork()
{
    showPage(ServerPage::Kind::Agent);
}

void AgentView::openProfile()
{
    showPage(ServerPage::Kind::Profile);
}

void AgentView::openAccess()
{
    showPage(ServerPage::Kind::Access);
}

void AgentView::pageClosed()
{
    // Cleared before the signal, so a listener that reads page() finds it empty and does not
    // present it again.
    m_page.reset();
    Q_EMIT pageChanged();
}

QCoro::Task<void> AgentView::message()
{
    // Copied out of the members because the work must not reach through this, which may be
    // destroyed before the answer comes.
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const QString profile = m_agent.id();
    const TeamRequest::Finish finish = m_request.finish;
    const QPointer<QObject> alive(this);
    const ScreenActivity::Work work = [api, profile, finish, alive] {
        return openHome(api, profile, finish, alive);
    };
    const std::optional<QString> success;
    co_await m_activity->run(ScreenActivity::Keep::lines, success, work);
}

void AgentView::startMessage()
{
    runDetached(message(), QStringLiteral("opening a coworker's conversation"));
}
