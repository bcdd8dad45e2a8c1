/*
 * Forgets a folder in two stages. The denial is recorded, the work stopped and the denial written
 * before the operation queues for its turn; only then is Vudi asked to delete the record and the
 * local traces dropped. A failure leaves the denial standing, with a sync error, for a later sync
 * to retry.
 */
#include "host/voda/folders/RegisteredFolders.h"

#include "client/async/Cancelled.h"
#include "host/HostError.h"
#include "host/channel/Wire.h"
#include "host/link/TurnQueue.h"
#include "host/link/VudiLink.h"
#include "host/voda/folders/Description.h"
#include "host/voda/folders/FolderHost.h"
#include "host/voda/folders/FolderRefusals.h"
#include "host/voda/folders/VudiFolders.h"

#include <QScopeGuard>
#include <QStringList>

namespace {

QString deleteMethod()
{
    return QStringLiteral("DELETE");
}

QString notForgottenYet(const QString& text)
{
    return QStringLiteral("Sync failed. Not forgotten yet (its work stays off): ") + text;
}

HostError notForgotten(const QString& text)
{
    return HostError(
        QStringLiteral("sync_failed"),
        QStringLiteral("Its work is off on this computer, but it was not forgotten: ") + text);
}

QString causes(const std::optional<QString>& unsaved, const QString& failure)
{
    QStringList parts;
    if (unsaved)
        parts.append(*unsaved);
    parts.append(failure);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QCoro::Task<void> RegisteredFolders::forget(QString id)
{
    if (!Wire::validId(id))
        throw FolderRefusals::unknownFolder();
    const Cancellation closing = m_closing;
    // Done ahead of the queue, so a slow request by the operation holding the turn cannot delay
    // the stop.
    m_pending.deny(id, false, false, true);
    m_host.stopWork(id);
    // A failed write does not end the forget; its text is only reported if the removal fails too.
    const std::optional<QString> unsaved = co_await m_pending.flush();
    closing.check();

    const std::shared_ptr<TurnQueue> chain = m_chain;
    co_await TurnQueue::enter(chain);
    const auto leave = qScopeGuard([chain] { chain->leave(); });
    closing.check();

    std::exception_ptr failure;
    try {
        try {
            co_await m_host.link().device(deleteMethod(), VudiFolders::recordPath(id));
        } catch (const HostError& error) {
            // Vudi no longer has it: as good as removed.
            if (error.status() != 404)
                throw;
        }
        closing.check();
        const QSet<QString> ids{id};
        co_await m_pending.drop(ids);
        closing.check();
    } catch (const Cancelled&) {
        // Passed on untouched: the handling below uses members that are gone once the object has
        // closed.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }

    if (!failure) {
        m_host.publish();
        co_return;
    }
    const QString text = causes(unsaved, describe(failure));
    m_pending.setSyncError(id, notForgottenYet(text));
    m_host.publish();
    throw notForgotten(text);
}
