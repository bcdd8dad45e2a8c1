/*
 * Keeps the unsettled withdrawals in memory and mirrors them to the link's state. A change is
 * recorded in m_denials first, then save() schedules a numbered write; writes take turns in
 * m_writes, and finished() wakes each flush() whose number has been reached. The coroutines copy
 * m_closing and check it after a wait, before touching members, because this object may be gone by
 * then.
 */
#include "host/voda/folders/PendingChanges.h"

#include "client/async/Cancelled.h"
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "host/link/TurnQueue.h"
#include "host/link/VudiLink.h"
#include "host/voda/folders/Description.h"
#include "host/voda/folders/FolderHost.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Lets numbering continue after a restart: stored counters 4 and 7 give 7, so the next change is
// 8. Absent counters count as 0.
qint64 largestCounter(const QMap<QString, HostState::Denial>& denials)
{
    qint64 largest = 0;
    for (const HostState::Denial& denial : denials)
        for (const std::optional<qint64>& counter : {denial.app, denial.tavro, denial.forget})
            largest = std::max(largest, counter.value_or(0));
    return largest;
}

} // namespace

// m_revision is computed from m_denials, so m_denials must stay declared before it.
PendingChanges::PendingChanges(FolderHost& host)
    : m_host(host),
      m_denials(host.link().state().denied.value_or(QMap<QString, HostState::Denial>())),
      m_revision(largestCounter(m_denials)), m_writes(std::make_shared<TurnQueue>())
{}

PendingChanges::~PendingChanges()
{
    // Cancelling comes before waking, so a resumed flush() fails its check instead of reading
    // members of a destroyed object.
    m_closing.cancel();
    for (const Flusher& flusher : std::exchange(m_flushers, {}))
        flusher.wakeup->fire();
}

std::optional<HostState::Denial> PendingChanges::denial(const QString& id) const
{
    const auto found = m_denials.constFind(id);
    if (found == m_denials.constEnd())
        return std::nullopt;
    return *found;
}

qint64 PendingChanges::next()
{
    return ++m_revision;
}

qint64 PendingChanges::deny(const QString& id, bool app, bool tavro, bool forget)
{
    const qint64 revision = next();
    // The record must be in m_denials before enforce(), which reads it from there. As change 8, a
    // forget sets all three counters to 8, while withdrawing only the app grant leaves the other
    // two alone.
    HostState::Denial& denial = m_denials[id];
    if (app || forget)
        denial.app = revision;
    if (tavro || forget)
        denial.tavro = revision;
    if (forget)
        denial.forget = revision;
    save();
    m_host.enforce();
    return revision;
}

void PendingChanges::settle(QMap<QString, HostState::Denial>& denied, const QString& id, bool app,
                            bool tavro, bool forget, qint64 revision)
{
    const auto found = denied.find(id);
    if (found == denied.end())
        return;
    // The comparison is strict: revision 5 clears a counter of 4 but keeps 5 or 6, so a change
    // made at or after that revision stays pending.
    const auto older = [revision](const std::optional<qint64>& counter) {
        return counter && *counter < revision;
    };
    if (app && older(found->app))
        found->app.reset();
    if (tavro && older(found->tavro))
        found->tavro.reset();
    if (forget && older(found->forget))
        found->forget.reset();
    // An entry with no counters left is erased, so that stored() can tell that nothing is pending.
    if (found->isEmpty())
        denied.erase(found);
}

void PendingChanges::settle(const QString& id, bool app, bool tavro, bool forget, qint64 revision)
{
    settle(m_denials, id, app, tavro, forget, revision);
}

std::optional<QMap<QString, HostState::Denial>>
PendingChanges::stored(const QMap<QString, HostState::Denial>& denials)
{
    if (denials.isEmpty())
        return std::nullopt;
    return denials;
}

void PendingChanges::save()
{
    runDetached(write(++m_scheduled), QStringLiteral("A write of the pending folder changes"));
}

QCoro::Task<void> PendingChanges::write(quint64 number)
{
    const Cancellation closing = m_closing;
    // The shared pointer keeps the queue alive for the guard, which passes the turn on at every
    // exit, even if this object is destroyed meanwhile.
    const std::shared_ptr<TurnQueue> writes = m_writes;
    co_await TurnQueue::enter(writes);
    const auto leave = qScopeGuard([writes] { writes->leave(); });
    closing.check();

    // The copy is taken now, not when the write was scheduled, so it holds every change before it.
    const std::optional<QMap<QString, HostState::Denial>> copy = stored(m_denials);
    std::optional<QString> failure;
    try {
        const VudiLink::StateChange change = [copy](HostState& state) {
            state.denied = copy;
        };
        co_await m_host.link().update(change);
    } catch (const Cancelled&) {
        // If this object is closing, the check ends the coroutine here; a cancellation from
        // elsewhere is recorded as a failed write.
        closing.check();
        failure = QStringLiteral("The host stopped before the change was saved.");
    } catch (...) {
        failure = describe(std::current_exception());
    }
    closing.check();
    // A successful write clears an earlier error. A failed one counts as finished too, otherwise
    // its flushers would wait on.
    m_writeError = failure;
    finished(number);
}

void PendingChanges::finished(quint64 number)
{
    m_finished = std::max(m_finished, number);
    // Due flushers leave the list before any is fired, since a resumed one may call flush() again
    // and change m_flushers during the loop. Finishing write 3 wakes those waiting for 2 or 3 and
    // leaves 4.
    QList<std::shared_ptr<Wakeup>> due;
    for (auto it = m_flushers.begin(); it != m_flushers.end();) {
        if (it->write <= m_finished) {
            due.append(it->wakeup);
            it = m_flushers.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::shared_ptr<Wakeup>& wakeup : due)
        wakeup->fire();
}

QCoro::Task<std::optional<QString>> PendingChanges::flush()
{
    const Cancellation closing = m_closing;
    if (m_finished < m_scheduled) {
        const auto wakeup = std::make_shared<Wakeup>();
        // The number is fixed now, so writes scheduled later do not prolong this wait.
        m_flushers.append({m_scheduled, wakeup});
        co_await wakeup->wait();
        closing.check();
    }
    co_return std::optional<QString>(m_writeError);
}

QCoro::Task<void> PendingChanges::drop(QSet<QString> ids)
{
    if (ids.isEmpty())
        co_return;
    const Cancellation closing = m_closing;
    const VudiLink::StateChange change = [ids](HostState& state) {
        state.folders.removeIf(
            [&ids](const HostState::Folder& folder) { return ids.contains(folder.id); });
        if (!state.denied)
            return;
        for (const QString& id : ids)
            state.denied->remove(id);
        state.denied = stored(*state.denied);
    };
    // The stored state is changed first; if that throws, the records below are untouched.
    co_await m_host.link().update(change);
    closing.check();
    bool pendingChanged = false;
    for (const QString& id : ids) {
        // remove() stands on the left of `||` so that it runs for every id, even once
        // pendingChanged is true.
        pendingChanged = m_denials.remove(id) > 0 || pendingChanged;
        m_syncErrors.remove(id);
    }
    // A write that took its copy before this drop may land after it; one more write puts the
    // stored changes back in step.
    if (pendingChanged)
        save();
}
