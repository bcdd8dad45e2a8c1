/*
 * Keeps the texts of a follow-up request and sends them for the run given at construction. The
 * setters store what is typed, and queue() turns the texts into one request that runs through
 * m_activity, the shared record of busy state, problem and success line. When that run ends
 * without a failure, the done task is awaited first and the dismiss callback comes last. Changes
 * of the activity are passed on as changed(), so a view needs to follow one signal only.
 */
#include "app/research/ResearchFollowUp.h"

#include "client/actions/ResearchAction.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString queuedLine()
{
    return QStringLiteral("Follow-up queued in Vantry");
}

} // namespace

ResearchFollowUp::ResearchFollowUp(std::shared_ptr<VudiAPI> api, Record run, Done done,
                                   std::function<void()> dismiss, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_run(std::move(run)), m_done(std::move(done)),
      m_dismiss(std::move(dismiss))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &ResearchFollowUp::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &ResearchFollowUp::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &ResearchFollowUp::changed);
}

// Stores without emitting changed(), as the other two setters do; a caller that sets a text from
// code gets no redraw from it.
void ResearchFollowUp::setTitle(const QString& title)
{
    m_title = title;
}

void ResearchFollowUp::setObjective(const QString& objective)
{
    m_objective = objective;
}

void ResearchFollowUp::setAcceptance(const QString& acceptance)
{
    m_acceptance = acceptance;
}

void ResearchFollowUp::shown()
{
    // Filling only an empty title keeps a typed one when the form is shown again, while a title
    // cleared by hand is filled anew. A run titled "Soil" gives "Follow-up: Soil".
    if (!m_title.isEmpty())
        return;
    m_title = QStringLiteral("Follow-up: ") + m_run.text(QStringLiteral("title"));
    Q_EMIT changed();
}

QCoro::Task<void> ResearchFollowUp::queue()
{
    // A dropped run reports no failure, so a second tap must not reach the close below.
    if (m_activity.busy())
        co_return;
    // The form can be destroyed while the request is awaited; self is null then, and no member may
    // be touched.
    const QPointer<ResearchFollowUp> self(this);
    const ResearchAction action = ResearchAction::follow(m_title, m_objective, m_acceptance);
    const Record run = m_run;
    const std::shared_ptr<VudiAPI> api = m_api;
    // The work captures copies, so it needs nothing from this object and later typing cannot alter
    // the request under way.
    const ScreenActivity::Work work = [action, run, api]() -> QCoro::Task<void> {
        const Change request = action.change(run);
        co_await request.send(*api);
    };
    const std::optional<QString> success = queuedLine();
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, success, work);
    if (!self || outcome.failure)
        co_return;
    // Both callbacks are copied to locals because this object, and its members with it, may be
    // gone before done() finishes.
    const Done done = m_done;
    const std::function<void()> dismiss = m_dismiss;
    co_await done();
    // Awaiting done() gave the form another chance to disappear, so the earlier check of self no
    // longer counts.
    if (self)
        dismiss();
}

void ResearchFollowUp::startQueue()
{
    runDetached(queue(), QStringLiteral("queuing a research follow-up"));
}
