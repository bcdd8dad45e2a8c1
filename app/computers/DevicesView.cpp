/*
 * Loads the account's computers for a page and keeps the last good list beside the latest problem.
 */
#include "app/computers/DevicesView.h"

#include "app/kit/Fetched.h"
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
    // Numbers the loads so that a late answer can't overwrite a newer one: if load 1 answers after
    // load 2 has begun, 1 differs from m_loads and its result is dropped.
    const quint64 number = ++m_loads;
    const Change request = ListRequest::devices();
    const std::shared_ptr<VudiAPI> api = m_api;
    QPointer<DevicesView> self(this);
    const Fetched fetched = co_await fetch(request, api);
    if (!self || number != m_loads)
        co_return;
    if (fetched.failure) {
        m_problem = fetched.failure;
    } else {
        m_devices = fetched.answer.records(devicesKey());
        m_problem.reset();
    }
    Q_EMIT changed();
}

void DevicesView::reload()
{
    runDetached(load(), QStringLiteral("loading the computers"));
}
