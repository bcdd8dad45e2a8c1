/*
 * Holds the fields of a new run and sends them, as a started run or as a draft. create() hands
 * send() to the activity, which carries the busy and problem state that changed() reports.
 */
#include "app/board/NewRunForm.h"

#include "app/board/Forbidden.h"
#include "client/actions/ContinuousAction.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

NewRunForm::NewRunForm(BoardRequest request, Created created, QObject* parent)
    : QObject(parent), m_request(std::move(request)), m_created(std::move(created))
{
    // With no models on offer, the model id stays empty.
    const QList<Record> offered = models();
    if (!offered.isEmpty())
        model = offered.first().text(QStringLiteral("id"));
    connect(&m_activity, &ScreenActivity::busyChanged, this, &NewRunForm::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &NewRunForm::changed);
}

QList<Record> NewRunForm::models() const
{
    return m_request.models ? m_request.models() : QList<Record>();
}

void NewRunForm::create(bool start)
{
    m_activity.run([this, start] { return send(start); });
}

Change NewRunForm::change(bool start) const
{
    const ContinuousAction action = ContinuousAction::create(task, title, model, minutes, start);
    return action.change(m_request.project, Record());
}

QCoro::Task<void> NewRunForm::send(bool start)
{
    const QPointer<NewRunForm> self(this);
    // Copied into the coroutine, since the form may be destroyed while the request is under way.
    const Created created = m_created;
    // The failure is kept for later because C++ does not allow co_await inside a catch block.
    std::exception_ptr failure;
    try {
        const Change request = change(start);
        const std::shared_ptr<VudiAPI> api = m_request.api;
        co_await request.send(*api);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (forbidden(failure) && created)
            co_await created();
        std::rethrow_exception(failure);
    }
    if (created)
        co_await created();
    // The form may have gone during the waits above.
    if (self)
        Q_EMIT finished();
}
