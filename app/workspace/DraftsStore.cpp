/*
 * Writes the drafts to the secret store and reads them back. flush() and keep() put a write into a
 * single slot, and writeAll() empties it in a loop, so two writes never overlap and the newest
 * request replaces one that has not started. finishWrite() judges the result and may queue a
 * cleanup, which the same loop then carries out.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/Drafts.h"
#include "client/api/VudiAPI.h"
#include "client/async/Wakeup.h"

#include <QPointer>

namespace {

QString saveFailure()
{
    return QStringLiteral("The keyring could not save these drafts. They will stay in memory until "
                          "you leave the app.");
}

} // namespace

void Drafts::setSaver(Saver saver)
{
    m_saver = std::move(saver);
}

void Drafts::restore(const DraftSnapshot& snapshot)
{
    auto restored = snapshot.restore(m_api.origin(), m_user(), m_client);
    if (!restored)
        return;
    // The entries come first: when text was not being kept until now, restoring them does not mark
    // them dirty and start a needless save.
    setEntries(std::move(*restored));
    setKeepsText(true);
}

void Drafts::flush()
{
    m_save.cancel();
    if (!m_dirty || !m_keepsText || !m_saver)
        return;
    // Cleared before the write, so that a change made while it runs marks the drafts dirty again.
    setDirty(false);
    queueWrite({snapshot(), Write::save});
}

void Drafts::keep(bool on)
{
    m_save.cancel();
    setKeepsText(on);
    // Marked dirty even without a change, because flush() would otherwise skip the first save.
    setDirty(on);
    if (on)
        flush();
    else if (m_saver)
        queueWrite({std::nullopt, Write::removal});
}

void Drafts::detach()
{
    m_save.cancel();
    setKeepsText(false);
    m_saver = {};
    // A write already handed to the store cannot be called back; one still queued is dropped.
    m_queuedWrite.reset();
}

void Drafts::queueWrite(Write write)
{
    m_queuedWrite = std::move(write);
    // A QCoro task starts running at the call, so m_writing is set by the time this returns and
    // written() will wait.
    if (!m_writing)
        runDetached(writeAll(), QStringLiteral("The drafts write"));
}

QCoro::Task<void> Drafts::writeAll()
{
    QPointer<Drafts> self(this);
    m_writing = true;
    while (m_queuedWrite) {
        const Write write = *std::exchange(m_queuedWrite, std::nullopt);
        // The copy keeps a coroutine saver's captures alive while it runs.
        const Saver saver = m_saver;
        if (!saver)
            continue;
        bool ok = false;
        try {
            QCoro::Task<bool> stored = saver(write.snapshot);
            ok = co_await std::move(stored);
        } catch (...) {
            ok = false;
        }
        if (!self)
            co_return;
        finishWrite(write, ok);
    }
    m_writing = false;
    // The list is moved out first: a woken waiter may destroy this object, and the loop then
    // touches only locals.
    const auto waiters = std::exchange(m_waiters, {});
    for (const auto& waiter : waiters)
        waiter->fire();
}

void Drafts::finishWrite(const Write& write, bool ok)
{
    // A newer write is already queued: the store ends up with that one, so it decides.
    if (ok || write.purpose == Write::cleanup || m_queuedWrite)
        return;
    if (write.purpose == Write::removal) {
        m_alerts.showError(QStringLiteral("The keyring could not remove the saved drafts."));
        return;
    }
    setKeepsText(false);
    // No outdated snapshot may stay behind.
    if (m_saver)
        m_queuedWrite = Write{std::nullopt, Write::cleanup};
    m_alerts.showError(saveFailure());
}

QCoro::Task<void> Drafts::written()
{
    if (!m_writing)
        co_return;
    auto waiter = std::make_shared<Wakeup>();
    m_waiters.append(waiter);
    co_await waiter->wait();
}
