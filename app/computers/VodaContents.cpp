/*
 * Loads one listing and holds its answer or its failure. load(), retry() and setPage() all end in
 * fetch(), which emits changed() once when it clears the old result and again when the new one is
 * stored.
 */
#include "app/computers/VodaContents.h"

#include "app/kit/ErrorText.h"
#include "app/workspace/Alerts.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

VodaContents::VodaContents(std::shared_ptr<VudiAPI> api, Alerts& alerts, QString id, Kind kind,
                           QString path, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_alerts(alerts), m_id(std::move(id)), m_kind(kind),
      m_path(std::move(path))
{}

void VodaContents::load()
{
    m_task.start([this](Cancellation cancellation) { return fetch(std::move(cancellation)); });
}

void VodaContents::retry()
{
    // Nothing else holds this Cancellation, so load() cannot cancel a retry; the load number
    // settles which one writes.
    runDetached(fetch(Cancellation()), QStringLiteral("retrying a Voda session's review"));
}

void VodaContents::setPage(int page)
{
    if (page == m_page || page < 0)
        return;
    m_page = page;
    load();
}

QCoro::Task<void> VodaContents::fetch(Cancellation cancellation)
{
    // If load 1 is still waiting when load 2 begins, it later finds m_loads at 2 and drops its
    // result.
    const quint64 number = ++m_loads;
    m_response.reset();
    m_failure.reset();
    Q_EMIT changed();
    QPointer<VodaContents> self(this);
    Alerts* alerts = &m_alerts;
    const std::shared_ptr<VudiAPI> api = m_api;
    std::exception_ptr failure;
    Record answer;
    try {
        const Change request = VodaSessionRequest::contents(m_id, m_kind, m_path, m_page);
        answer = co_await request.send(*api, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    // self is tested before m_loads, which can be read only while the object exists.
    const bool dropped = cancellation.isCancelled() || !self || number != m_loads;
    if (failure && Alerts::statusOf(failure) == 401)
        alerts->report(failure);
    if (dropped)
        co_return;
    if (failure)
        m_failure = errorText(failure);
    else
        m_response = answer;
    Q_EMIT changed();
}
