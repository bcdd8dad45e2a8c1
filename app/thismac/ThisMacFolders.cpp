/*
 * Carries a folder change from the window to the host and brings the outcome back. addFolder, set
 * and forget each copy what they need into a work function, pair it with a test of which failures
 * deserve an alert, and hand both to changeFolders. That awaits the work, shows an error if the
 * test asks for it and then refreshes the state. The host must exist when changeFolders starts, so
 * its callers check m_host first.
 */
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

bool everyFailure(const std::exception&)
{
    return true;
}

// In effect here but not settled with Vudi: the folder's row shows it, no alert.
bool unlessSyncFailed(const std::exception& failure)
{
    // A HostError with the code sync_failed gives false and one with another code gives true. For
    // an exception of another type the cast yields null, which gives true as well.
    const auto* error = dynamic_cast<const HostError*>(&failure);
    return !error || error->code() != QLatin1String("sync_failed");
}

} // namespace

QCoro::Task<void> ThisMac::addFolder()
{
    if (!m_host)
        co_return;
    QPointer<ThisMac> self(this);
    const std::optional<QString> chosen = co_await m_services.folderChooser.chooseFolder();
    // Choosing takes as long as the person likes, so the controller or its host may be gone by
    // now. self is tested first because m_host is a member of it.
    if (!self || !chosen || chosen->isEmpty() || !m_host)
        co_return;
    const QString path = *chosen;
    // The lambda only calls a coroutine and is not one itself: captures stay in the closure, while
    // addOnHost keeps its own copy of the path in its frame across suspensions.
    std::function<QCoro::Task<void>(VodaHost&)> work = [path](VodaHost& host) {
        return addOnHost(host, path);
    };
    const std::function<bool(const std::exception&)> alerts = everyFailure;
    co_await changeFolders(std::move(work), alerts);
}

QCoro::Task<void> ThisMac::set(HostState::Folder folder, std::optional<bool> app,
                               std::optional<bool> tavro)
{
    if (!m_host)
        co_return;
    const QString id = folder.id;
    std::function<QCoro::Task<void>(VodaHost&)> work = [id, app, tavro](VodaHost& host) {
        return grantOnHost(host, id, app, tavro);
    };
    const std::function<bool(const std::exception&)> alerts = unlessSyncFailed;
    co_await changeFolders(std::move(work), alerts);
}

QCoro::Task<void> ThisMac::forget(HostState::Folder folder)
{
    if (!m_host)
        co_return;
    const QString id = folder.id;
    std::function<QCoro::Task<void>(VodaHost&)> work = [id](VodaHost& host) {
        return forgetOnHost(host, id);
    };
    const std::function<bool(const std::exception&)> alerts = everyFailure;
    co_await changeFolders(std::move(work), alerts);
}

QCoro::Task<void> ThisMac::changeFolders(std::function<QCoro::Task<void>(VodaHost&)> work,
                                         std::function<bool(const std::exception&)> alerts)
{
    QPointer<ThisMac> self(this);
    std::optional<QString> failed;
    // Cancelled has its own handler ahead of the general one and leaves failed empty: no alert is
    // set, yet the state is still refreshed.
    try {
        co_await m_host->runTask(std::move(work));
    } catch (const Cancelled&) {
    } catch (const std::exception& failure) {
        if (alerts(failure))
            failed = failureText(failure);
    }
    if (!self)
        co_return;
    if (failed)
        setError(*failed);
    co_await refreshState();
}
