#include "app/computers/DevicesView.h"

#include "app/kit/ErrorText.h"
#include "client/actions/ListRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString devicesKey()
{
    return QStringLiteral("devices");
}

} // namespace

DevicesView::DevicesView(std::shared_ptr<VudiAPI> api, QObject* parent)
    : QObject(parent), m_api(std::move(api))
{}

QCoro::Task<void> DevicesView::load()
{
    const quint64 number = ++m_loads;
    const Change request = ListRequest::devices();
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<DevicesView> self(this);
    std::optional<QString> failure;
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    if (!self || number != m_loads)
        co_return;
    if (failure) {
        m_problem = failure;
    } else {
        m_devices = answer.records(devicesKey());
        m_problem.reset();
    }
    Q_EMIT changed();
}

void DevicesView::reload()
{
    runDetached(load(), QStringLiteral("loading the computers"));
}
