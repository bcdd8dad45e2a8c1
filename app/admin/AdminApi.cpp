/*
 * Reads the key policy through an AdminPage and sends changes through the same page. load() fills
 * the page's data and copies the stored limit into maxKeys, which then changes locally until
 * save() sends it. Each write carries its own half of the policy and the revision last read, and
 * names the policy read as its reload.
 */
#include "app/admin/AdminApi.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminAction.h"
#include "client/actions/AdminRead.h"

#include <QPointer>

namespace {

const QLatin1String maxKeysKey("maxKeysPerAccount");

} // namespace

AdminApi::AdminApi(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                   QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this))
{
    connect(m_page, &AdminPage::dataChanged, this, &AdminApi::changed);
}

Record AdminApi::settings() const
{
    return m_page->data().object(QStringLiteral("settings"));
}

QCoro::Task<void> AdminApi::load()
{
    // This object may be destroyed while the load is awaited; without the guard the lines below
    // would touch freed members.
    const QPointer<AdminApi> self(this);
    const Change read = AdminRead::apiKeys();
    co_await m_page->load(read, false);
    if (!self)
        co_return;
    if (const std::optional<qint64> stored = settings().number(maxKeysKey))
        maxKeys = int(*stored);
    // maxKeys is a plain field, so assigning it tells no listener.
    Q_EMIT changed();
}

bool AdminApi::enabled() const
{
    return settings().flag(QStringLiteral("enabled"));
}

bool AdminApi::saveEnabled() const
{
    // With 5 stored, a stepper at 5 gives false and one at 6 gives true; with no stored number the
    // result is true for every value.
    return settings().number(maxKeysKey) != std::optional<qint64>(maxKeys);
}

QCoro::Task<void> AdminApi::setEnabled(bool on)
{
    const qint64 revision = settings().number(QLatin1String("revision")).value_or(1);
    // The empty limit keeps an unsaved stepper value out of this write.
    const AdminAction action = AdminAction::apiPolicy(on, std::nullopt, revision);
    const Change reload = AdminRead::apiKeys();
    const QString done = QLatin1String("Saved");
    co_await m_page->send(action, reload, done);
}

QCoro::Task<void> AdminApi::save()
{
    const qint64 revision = settings().number(QLatin1String("revision")).value_or(1);
    const AdminAction action = AdminAction::apiPolicy(std::nullopt, maxKeys, revision);
    const Change reload = AdminRead::apiKeys();
    const QString done = QLatin1String("Saved");
    co_await m_page->send(action, reload, done);
}
