/*
 * Brings the stored folders and Vudi's list into step within one turn. It fetches the list,
 * repeats pending forgets, sends the turn-offs Vudi lacks, drops what is gone and finally lets
 * Vudi's grants narrow the local ones. A failed request for one folder does not stop the others;
 * it only keeps that folder from counting as settled. Cancellation is rethrown everywhere, because
 * continuing would touch a destroyed object.
 */
#include "host/voda/folders/RegisteredFolders.h"

#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/link/TurnQueue.h"
#include "host/link/VudiLink.h"
#include "host/voda/folders/FolderHost.h"
#include "host/voda/folders/VudiFolders.h"

#include <QScopeGuard>

namespace {

QString get()
{
    return QStringLiteral("GET");
}

QString deleteMethod()
{
    return QStringLiteral("DELETE");
}

QString patch()
{
    return QStringLiteral("PATCH");
}

// What a sync must switch off at Vudi for one folder: a grant Vudi has on while it is off here,
// or while a withdrawal of it is still pending.
QJsonObject turnOffs(const HostState::Folder& folder,
                     const std::optional<HostState::Denial>& denial, const QJsonObject& record)
{
    // A pending forget blocks both grants, whatever the separate withdrawals say.
    const bool appClear = !denial || (!denial->app && !denial->forget);
    const bool tavroClear = !denial || (!denial->tavro && !denial->forget);
    QJsonObject body;
    // With the grant on at Vudi and here but a withdrawal pending, the body gets false. A grant
    // already off at Vudi is not sent.
    if (VudiFolders::grantOn(record, VudiFolders::appControl()) &&
        (!folder.appControl || !appClear))
        body.insert(VudiFolders::appControl(), false);
    if (VudiFolders::grantOn(record, VudiFolders::tavroDelegation()) &&
        (!folder.tavroDelegation || !tavroClear))
        body.insert(VudiFolders::tavroDelegation(), false);
    return body;
}

} // namespace

QCoro::Task<void> RegisteredFolders::sync()
{
    const Cancellation closing = m_closing;
    const std::shared_ptr<TurnQueue> chain = m_chain;
    co_await TurnQueue::enter(chain);
    const auto leave = qScopeGuard([chain] { chain->leave(); });
    closing.check();

    const QJsonObject answer = co_await m_host.link().device(get(), VudiFolders::listPath());
    closing.check();
    // An answer without a list changes nothing: read as empty, it would drop every folder.
    const QMap<QString, QJsonObject> remote = VudiFolders::listed(answer);

    // Copies, because both loops below wait on requests, and a forget or turn-off can record its
    // denial meanwhile without holding the turn.
    const QMap<QString, HostState::Denial> denials = m_pending.denials();
    const QList<HostState::Folder> local = m_host.link().state().folders;
    const auto denialOf = [&denials](const QString& id) -> std::optional<HostState::Denial> {
        const auto found = denials.constFind(id);
        return found == denials.constEnd() ? std::nullopt : std::optional(*found);
    };

    QSet<QString> dropped;
    // A folder Vudi no longer lists is gone there, so it needs no request and is dropped here.
    for (const HostState::Folder& folder : local)
        if (!remote.contains(folder.id))
            dropped.insert(folder.id);

    // Walks the denials rather than the stored folders, so a forget is repeated even when no local
    // entry is left.
    for (auto it = denials.cbegin(); it != denials.cend(); ++it) {
        if (!it->forget || !remote.contains(it.key()))
            continue;
        try {
            co_await m_host.link().device(deleteMethod(), VudiFolders::recordPath(it.key()));
            dropped.insert(it.key());
        } catch (const Cancelled&) {
            // Must come before the catch-all, which would otherwise swallow the cancellation.
            throw;
        } catch (const HostError& error) {
            // Vudi no longer has it; any other failure leaves the forget for the next sync.
            if (error.status() == 404)
                dropped.insert(it.key());
        } catch (...) {
        }
        closing.check();
    }

    QSet<QString> settled;
    for (const HostState::Folder& folder : local) {
        if (dropped.contains(folder.id) || !remote.contains(folder.id))
            continue;
        const std::optional<HostState::Denial> denial = denialOf(folder.id);
        // Also reached when the deletion above failed: the pending forget then turns both grants
        // off at Vudi.
        const QJsonObject body = turnOffs(folder, denial, remote.value(folder.id));
        if (!body.isEmpty()) {
            try {
                co_await m_host.link().device(patch(), VudiFolders::recordPath(folder.id), body);
            } catch (const Cancelled&) {
                throw;
            } catch (...) {
                // Retried at the next sync; the folder keeps its sync error meanwhile.
                closing.check();
                continue;
            }
            closing.check();
        }
        // A folder still waiting to be forgotten keeps its sync error, even if its grants are now
        // off.
        if (!denial || !denial->forget)
            settled.insert(folder.id);
    }

    co_await m_pending.drop(dropped);
    closing.check();

    // Vudi can switch a grant off here, never on.
    const VudiLink::StateChange follow = [remote](HostState& state) {
        for (HostState::Folder& folder : state.folders) {
            const auto record = remote.constFind(folder.id);
            if (record == remote.constEnd())
                continue;
            folder.appControl =
                folder.appControl && VudiFolders::grantOn(*record, VudiFolders::appControl());
            folder.tavroDelegation = folder.tavroDelegation &&
                                     VudiFolders::grantOn(*record, VudiFolders::tavroDelegation());
        }
    };
    co_await m_host.link().update(follow);
    closing.check();

    // Errors are cleared last, so a failed drop or update leaves them showing.
    for (const QString& id : settled)
        m_pending.clearSyncError(id);
    m_host.publish();
}
