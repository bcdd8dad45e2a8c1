#include "app/thismac/ThisMac.h"

#include "app/thismac/HostFailure.h"
#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/voda/HostThread.h"
#include "host/voda/VodaHost.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <QPointer>

namespace {

// Linux has no security-scoped bookmarks: folders are kept by their path alone.
QCoro::Task<void> addOnHost(VodaHost& host, QString path)
{
    co_await host.registered().addFolder(std::move(path), std::nullopt);
}

QCoro::Task<void> grantOnHost(VodaHost& host, QString id, std::optional<bool> app,
                              std::optional<bool> tavro)
{
    co_await host.registered().setGrants(std::move(id), app, tavro);
}

QCoro::Task<void> forgetOnHost(VodaHost& host, QString id)
{
    co_await host.registered().forget(std::move(id));
}

bool syncFailed(const std::exception& failure)
{
    const auto* error = dynamic_cast<const HostError*>(&failure);
    return error && error->code() == QLatin1String("sync_failed");
}

} // namespace

QCoro::Task<void> ThisMac::addFolder()
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    const std::optional<QString> chosen = co_await m_services.folderChooser.chooseFolder();
    if (!self || !chosen || chosen->isEmpty() || !m_host)
        co_return;
    const QString path = *chosen;
    std::function<QCoro::Task<void>(VodaHost&)> work = [path](VodaHost& host) {
        return addOnHost(host, path);
    };
    std::optional<QString> failed;
    try {
        co_await m_host->runTask(std::move(work));
    } catch (const Cancelled&) {
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    if (!self)
        co_return;
    if (failed)
        setError(*failed);
    co_await refreshState();
}

QCoro::Task<void> ThisMac::set(HostState::Folder folder, std::optional<bool> app,
                               std::optional<bool> tavro)
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    const QString id = folder.id;
    std::function<QCoro::Task<void>(VodaHost&)> work = [id, app, tavro](VodaHost& host) {
        return grantOnHost(host, id, app, tavro);
    };
    std::optional<QString> failed;
    try {
        co_await m_host->runTask(std::move(work));
    } catch (const Cancelled&) {
    } catch (const std::exception& failure) {
        // In effect here but not settled with Vudi: the folder's row shows it, no alert.
        if (!syncFailed(failure))
            failed = failureText(failure);
    }
    if (!self)
        co_return;
    if (failed)
        setError(*failed);
    co_await refreshState();
}

QCoro::Task<void> ThisMac::forget(HostState::Folder folder)
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    const QString id = folder.id;
    std::function<QCoro::Task<void>(VodaHost&)> work = [id](VodaHost& host) {
        return forgetOnHost(host, id);
    };
    std::optional<QString> failed;
    try {
        co_await m_host->runTask(std::move(work));
    } catch (const Cancelled&) {
    } catch (const std::exception& failure) {
        failed = failureText(failure);
    }
    if (!self)
        co_return;
    if (failed)
        setError(*failed);
    co_await refreshState();
}
