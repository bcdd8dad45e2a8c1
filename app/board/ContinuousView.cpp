/*
 * Loads and holds the list of a project's continuous runs and answers the questions its page asks
 * while drawing. reload() starts load() detached, while other pages await load() directly after
 * they have written something. A good answer replaces m_list as a whole, and the getters read from
 * that record, so they need no state of their own.
 */
#include "app/board/ContinuousView.h"

#include "app/admin/AdminAccount.h"
#include "app/board/BoardKey.h"
#include "app/board/Forbidden.h"
#include "client/actions/ActionKit.h"
#include "client/api/Change.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

ContinuousView::ContinuousView(BoardRequest request, QObject* parent)
    : QObject(parent), m_request(std::move(request))
{
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ContinuousView::changed);
}

bool ContinuousView::waiting() const
{
    // A problem ends the waiting too, so a failed first load does not look like one still running.
    return m_list.fields().isEmpty() && !m_activity.problem();
}

bool ContinuousView::canStart() const
{
    return m_list.flag(key("canStart"));
}

QList<Record> ContinuousView::runs() const
{
    return m_list.records(key("runs"));
}

bool ContinuousView::showsNoRuns() const
{
    return !m_list.fields().isEmpty() && runs().isEmpty();
}

QString ContinuousView::rowTitle(const Record& run)
{
    const QString title = run.text(key("title"));
    return title.isEmpty() ? run.text(key("task")) : title;
}

void ContinuousView::reload()
{
    runDetached(load(), QStringLiteral("continuous runs load"));
}

QCoro::Task<void> ContinuousView::load()
{
    const QString project = m_request.project;
    // The request is built by a function with its own copy of the project id; uuidSegment() checks
    // the id as the path is put together.
    const std::function<Change()> request = [project] {
        return Change::get(key("/api/projects/") +
                           ActionKit::uuidSegment(project, key("Project unavailable.")) +
                           key("/continuous"));
    };
    const std::shared_ptr<VudiAPI> api = m_request.api;
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        // The list is stored before the problem is cleared, because problemChanged is forwarded as
        // changed() and listeners should then already read the new list.
        m_list = answer;
        m_activity.setProblem(std::nullopt);
        Q_EMIT changed();
    };
    const std::function<void(std::exception_ptr)> failed = [this](std::exception_ptr failure) {
        // Other failures keep the last list; only a 403 goes on to empty it.
        if (!forbidden(failure))
            return;
        if (m_request.admin)
            m_request.admin->revokeOn(failure);
        m_list = Record();
        Q_EMIT changed();
    };
    co_await m_load.run(this, m_activity, ScreenActivity::Keep::lines, request, api, take, failed);
}
