/*
 * Changes a folder's grants, treating the two directions differently. A turn-off is denied and
 * written before the operation queues for its turn; a turn-on waits for Vudi's reply. Both then
 * send one PATCH and store the reply combined with the request, so a grant ends up on only if Vudi
 * reports it on. Failures are collected and reported at the end, where a call that only turns off
 * also leaves a sync error.
 */
#include "host/voda/folders/RegisteredFolders.h"

#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/channel/Wire.h"
#include "host/files/Folders.h"
#include "host/link/TurnQueue.h"
#include "host/link/VudiLink.h"
#include "host/voda/folders/Description.h"
#include "host/voda/folders/FolderHost.h"
#include "host/voda/folders/FolderRefusals.h"
#include "host/voda/folders/VudiFolders.h"

#include <QScopeGuard>

namespace {

HostError beingForgotten()
{
    return HostError(QStringLiteral("not_found"),
                     QStringLiteral("This folder is being forgotten."));
}

HostError notSaved(const QString& cause)
{
    return HostError(QStringLiteral("save_failed"),
                     QStringLiteral("Not saved on this computer: ") + cause);
}

QString offHereOnly(const QString& cause)
{
    return QStringLiteral("Off on this computer, but not saved or not at Velquarin yet: ") + cause;
}

QString syncFailed(const QString& text)
{
    return QStringLiteral("Sync failed. ") + text;
}

HostError notSynced(const QString& text)
{
    return HostError(QStringLiteral("sync_failed"), text);
}

QString patch()
{
    return QStringLiteral("PATCH");
}

// Returns a copy, which stays valid when the state changes during a later wait.
std::optional<HostState::Folder> storedFolder(const HostState& state, const QString& id)
{
    for (const HostState::Folder& folder : state.folders)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

// An absent grant leaves its key out, so Vudi is asked about nothing the caller did not name.
QJsonObject grantsBody(std::optional<bool> appControl, std::optional<bool> tavroDelegation)
{
    QJsonObject body;
    if (appControl)
        body.insert(VudiFolders::appControl(), *appControl);
    if (tavroDelegation)
        body.insert(VudiFolders::tavroDelegation(), *tavroDelegation);
    return body;
}

} // namespace

QCoro::Task<void> RegisteredFolders::setGrants(QString id, std::optional<bool> appControl,
                                               std::optional<bool> tavroDelegation)
{
    if (!Wire::validId(id))
        throw FolderRefusals::unknownFolder();
    // An absent value equals neither true nor false. One call can do both: appControl true with
    // tavroDelegation false sets both flags.
    const bool turnsOn = appControl == true || tavroDelegation == true;
    const bool turnsOff = appControl == false || tavroDelegation == false;
    const Cancellation closing = m_closing;

    // A turn-off holds here before anything is sent; a turn-on counts only once Vudi agrees.
    qint64 revision = 0;
    std::optional<QString> unsaved;
    if (turnsOff) {
        // Only the grants being turned off are denied; the returned number later tells the
        // settling which change it belongs to.
        revision = m_pending.deny(id, appControl == false, tavroDelegation == false, false);
        unsaved = co_await m_pending.flush();
        closing.check();
    } else {
        revision = m_pending.next();
    }

    const std::shared_ptr<TurnQueue> chain = m_chain;
    co_await TurnQueue::enter(chain);
    const auto leave = qScopeGuard([chain] { chain->leave(); });
    closing.check();

    // Looked up only once the turn has come, since an operation ahead in the queue may have added
    // or removed the folder.
    const std::optional<HostState::Folder> folder = storedFolder(m_host.link().state(), id);
    if (!folder)
        throw FolderRefusals::unknownFolder();
    // Checks for turn-ons only, so a turn-off still goes through when the folder on disk has
    // changed. They throw before anything is sent.
    if (turnsOn) {
        const std::optional<HostState::Denial> pending = m_pending.denial(id);
        if (pending && pending->forget)
            throw beingForgotten();
        Folders::verify(folder->path, folder->canonicalId);
    }

    std::exception_ptr failure;
    // A denial that could not be written counts as the failure, yet the request below is still
    // sent so that Vudi learns of the turn-off.
    if (unsaved)
        failure = std::make_exception_ptr(notSaved(*unsaved));
    const bool savedBefore = !failure;
    try {
        const QJsonObject body = grantsBody(appControl, tavroDelegation);
        const QJsonObject answer =
            co_await m_host.link().device(patch(), VudiFolders::recordPath(id), body);
        closing.check();
        // A reply without "workspace" reads as an empty record, which means both grants off.
        const QJsonObject record = answer.value(QLatin1String("workspace")).toObject();
        const bool appAtVudi = VudiFolders::grantOn(record, VudiFolders::appControl());
        const bool tavroAtVudi = VudiFolders::grantOn(record, VudiFolders::tavroDelegation());
        // Only a turn-on that Vudi confirmed ends an earlier turn-off of that grant.
        const bool appSettled = appControl == true && appAtVudi;
        const bool tavroSettled = tavroDelegation == true && tavroAtVudi;
        const VudiLink::StateChange change = [id, appControl, tavroDelegation, appAtVudi,
                                              tavroAtVudi, appSettled, tavroSettled,
                                              revision](HostState& state) {
            bool stored = false;
            for (HostState::Folder& folder : state.folders) {
                if (folder.id != id)
                    continue;
                stored = true;
                // Asked for true while Vudi reports false stores false; not asked, with true here
                // and true at Vudi, stays true.
                folder.appControl = appAtVudi && appControl.value_or(folder.appControl);
                folder.tavroDelegation =
                    tavroAtVudi && tavroDelegation.value_or(folder.tavroDelegation);
            }
            // Without the folder in the state, its denials are left alone; the settling in memory
            // after the commit follows the same condition.
            if (!stored || !state.denied)
                return;
            PendingChanges::settle(*state.denied, id, appSettled, tavroSettled, false, revision);
            state.denied = PendingChanges::stored(*state.denied);
        };
        co_await m_host.link().commit(change);
        closing.check();
        if (storedFolder(m_host.link().state(), id))
            m_pending.settle(id, appSettled, tavroSettled, false, revision);
        // A call that only turns off has settled nothing, so there is nothing new to write.
        if (turnsOn)
            m_pending.save();
        // If the denial was not saved, the folder's sync error stays even though Vudi agreed.
        if (savedBefore)
            m_pending.clearSyncError(id);
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        // The first failure wins: an earlier save error is not replaced by a later request error.
        if (!failure)
            failure = std::current_exception();
    }

    if (!failure) {
        m_host.publish();
        co_return;
    }
    if (turnsOn) {
        m_host.publish();
        std::rethrow_exception(failure);
    }
    const QString text = offHereOnly(describe(failure));
    m_pending.setSyncError(id, syncFailed(text));
    m_host.publish();
    throw notSynced(text);
}
