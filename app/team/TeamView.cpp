/*
 * Loads and holds the data behind the team home, and turns clicks into a page to show or a chat to
 * finish with. A refresh asks for the status, then, if the account is enabled, for coworkers,
 * attention items and tasks one after another, and publishes the three lists together. Overlapping
 * refreshes are told apart by a running number. Listeners redraw on changed and open a sheet on
 * pageChanged; closing that sheet clears the page and starts another refresh.
 */
#include "app/team/TeamView.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "client/actions/AgentTaskRequest.h"
#include "client/actions/TeamRead.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

bool isUnauthorised(const std::exception_ptr& failure)
{
    // An exception_ptr can't be inspected directly, so the failure is thrown again to read its
    // type; anything but a VudiError counts as not unauthorised.
    try {
        std::rethrow_exception(failure);
    } catch (const VudiError& error) {
        return error.status() == 401;
    } catch (...) {
        return false;
    }
}

} // namespace

TeamView::TeamView(TeamRequest request, int panel, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_panel(panel)
{}

void TeamView::setPanel(int panel)
{
    if (panel == m_panel)
        return;
    m_panel = panel;
    Q_EMIT changed();
}

bool TeamView::enabled() const
{
    return m_gate && m_gate->flag(QStringLiteral("enabled"));
}

bool TeamView::team() const
{
    return m_gate && m_gate->flag(QStringLiteral("team"));
}

QString TeamView::inboxTitle() const
{
    return QStringLiteral("Inbox · ") + QString::number(m_inbox.size());
}

void TeamView::showPage(ServerPage page)
{
    m_page = std::move(page);
    Q_EMIT pageChanged();
}

void TeamView::pageClosed()
{
    if (!m_page)
        return;
    m_page.reset();
    Q_EMIT pageChanged();
    reload();
}

void TeamView::setLoading(bool loading)
{
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT changed();
}

QCoro::Task<void> TeamView::refresh()
{
    // With refreshes 1 and 2 in flight m_refreshes is 2, so 1 drops its answers whichever ends
    // first, and loading stays on until 2 is done.
    const quint64 number = ++m_refreshes;
    // The view can be destroyed while a request is in flight. The coroutine goes on, so it holds
    // its own share of the client and looks at self before touching a member.
    const QPointer<TeamView> self(this);
    const std::shared_ptr<VudiAPI> api = m_request.api;
    setLoading(true);
    QList<Record> agents;
    QList<Record> inbox;
    QList<Record> tasks;
    std::exception_ptr failure;
    try {
        const Change statusRead = TeamRead::status();
        const Record status = co_await statusRead.send(*api);
        if (!self)
            co_return;
        // The gate is published ahead of the lists, so the panels can appear while the rest still
        // loads.
        if (number == m_refreshes) {
            m_gate = status;
            m_problem.reset();
            Q_EMIT changed();
        }
        // When this is off the local lists stay empty, and the assignments at the end clear
        // whatever an earlier refresh had loaded.
        if (status.flag(QStringLiteral("enabled"))) {
            const Change agentsRead = TeamRead::agents();
            const Record agentsAnswer = co_await agentsRead.send(*api);
            agents = agentsAnswer.records(QStringLiteral("agents"));
            const Change attentionRead = AgentTaskRequest::attention();
            const Record attentionAnswer = co_await attentionRead.send(*api);
            inbox = attentionAnswer.records(QStringLiteral("items"));
            const Change tasksRead = AgentTaskRequest::tasks();
            const Record tasksAnswer = co_await tasksRead.send(*api);
            tasks = tasksAnswer.records(QStringLiteral("tasks"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer refresh owns the screen; this one writes nothing more.
    if (!self || number != m_refreshes)
        co_return;
    if (failure) {
        m_gate.reset();
        m_agents.clear();
        m_inbox.clear();
        m_tasks.clear();
        m_problem = errorText(failure);
        if (isUnauthorised(failure))
            m_request.alerts.report(failure);
    } else {
        m_agents = agents;
        m_inbox = inbox;
        m_tasks = tasks;
    }
    m_loading = false;
    Q_EMIT changed();
}

void TeamView::reload()
{
    runDetached(refresh(), QStringLiteral("loading the team"));
}

void TeamView::openItem(const Record& item)
{
    const QString task = item.text(QStringLiteral("taskId"));
    if (!task.isEmpty()) {
        showPage(ServerPage(ServerPage::Kind::Task, task));
        return;
    }
    const QString chat = item.text(QStringLiteral("chatId"));
    if (!chat.isEmpty()) {
        // Only a listed chat can be handed to finish; an item whose chat isn't found falls through
        // to the inbox page.
        for (const Record& listed : m_request.chatList.chats()) {
            if (listed.id() == chat) {
                m_request.finish(listed);
                return;
            }
        }
    }
    review();
}

void TeamView::review()
{
    showPage(ServerPage(team() ? ServerPage::Kind::Inbox : ServerPage::Kind::Attention));
}
