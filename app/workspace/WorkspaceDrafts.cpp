/*
 * Keeps the drafts in memory and writes them to the store. A change marks them dirty and starts a
 * short wait, after which `flushDrafts()` takes a snapshot and queues it. `writeDrafts()` is the
 * single writer: it empties a one-place queue until nothing is left, then wakes those waiting in
 * `draftsWritten()`. A failed save turns keeping off and queues the removal of what was stored.
 */
#include "app/workspace/Workspace.h"

#include "client/api/VudiAPI.h"
#include "client/async/Wakeup.h"
#include "client/stores/Preferences.h"

#include <QPointer>

namespace {

QCoro::Task<void> saveAfterQuiet(QPointer<Workspace> workspace, Clock& clock,
                                 Cancellation cancellation)
{
    // The workspace may go away during the 350 ms, hence the `QPointer`. The cancellation is
    // checked afterwards because a direct flush cancels this wait.
    co_await clock.sleep(std::chrono::milliseconds(350), cancellation);
    if (!cancellation.isCancelled() && workspace)
        workspace->flushDrafts();
}

QString saveFailure()
{
    return QStringLiteral("Keychain could not save these drafts. They will stay in memory until "
                          "you leave the app.");
}

} // namespace

void Workspace::setDrafts(Drafts drafts)
{
    m_drafts = std::move(drafts);
    draftsChangedByWrite();
}

void Workspace::changeDraft(const QString& chat, const std::function<void(PromptDraft&)>& change)
{
    // `value()` gives a default draft when the chat has none, so a change can also create one.
    PromptDraft draft = m_drafts.value(chat);
    change(draft);
    m_drafts.insert(chat, std::move(draft));
    draftsChangedByWrite();
}

void Workspace::draftsChangedByWrite()
{
    // Marked and scheduled before anyone hears of the change, so that a listener that flushes
    // the drafts at once finds them due.
    const bool dirtied = m_keepsTextDrafts && !m_draftDirty;
    if (m_keepsTextDrafts) {
        m_draftDirty = true;
        m_draftSave.start([this](Cancellation cancellation) {
            return saveAfterQuiet(QPointer<Workspace>(this), m_clock, std::move(cancellation));
        });
    }
    Q_EMIT draftsChanged();
    // Sent only for the step from clean to dirty; further changes before a flush announce just the
    // drafts.
    if (dirtied)
        Q_EMIT draftDirtyChanged();
}

void Workspace::setStoreDrafts(DraftsSaver saver)
{
    m_storeDrafts = std::move(saver);
}

void Workspace::configureAlerts(bool on)
{
    setLiveAlerts(on);
    m_preferences.setValue(alertKey(), on);
    // Switching alerts off also takes away the notice on display.
    if (!on) {
        setNotice(std::nullopt);
        setNoticeChat(std::nullopt);
    }
}

void Workspace::queueDraft(const Record& chat, const QString& text, const QList<DraftFile>& files,
                           bool replace)
{
    const QString id = chat.id();
    const bool pending = m_sending.contains(id);
    const std::optional<qint64> revision =
        chat.execution().number(QStringLiteral("controllerRevision"));
    changeDraft(id,
                [&](PromptDraft& draft) { draft.add(text, files, replace, pending, revision); });
}

void Workspace::attach(const DraftFile& file, const Record& chat)
{
    const QString id = chat.id();
    const bool pending = m_sending.contains(id);
    QList<DraftFile> joined;
    if (const auto draft = m_drafts.constFind(id); draft != m_drafts.constEnd())
        joined = draft->receiving(pending);
    // The joined list exists only for the limit check: with two files already held and one new,
    // the limit sees three, but only the new file is queued.
    joined.append(file);
    PromptDraft::limit(joined);
    queueDraft(chat, QString(), {file}, false);
}

void Workspace::restoreDrafts(const DraftSnapshot& snapshot)
{
    auto restored =
        snapshot.restore(m_api->origin(), m_account.text(QStringLiteral("id")), m_controller.id);
    if (!restored)
        return;
    // The drafts are set before keeping is turned on. If it was off, they are not marked dirty,
    // and what was just read is not scheduled to be written back.
    setDrafts(std::move(*restored));
    setKeepsTextDrafts(true);
}

void Workspace::flushDrafts()
{
    m_draftSave.cancel();
    // With no saver set, the dirty mark stays, so a later flush can still write the drafts.
    if (!m_draftDirty || !m_keepsTextDrafts || !m_storeDrafts)
        return;
    // Cleared before the write starts, so a change made while it runs marks the drafts dirty
    // again.
    setDraftDirty(false);
    DraftSnapshot snapshot(m_api->origin(), m_account.text(QStringLiteral("id")), m_controller.id,
                           m_drafts);
    queueDraftsWrite({std::move(snapshot), DraftsWrite::save});
}

void Workspace::keepDrafts(bool on)
{
    m_draftSave.cancel();
    setKeepsTextDrafts(on);
    // Marked dirty even without a change, because `flushDrafts()` would otherwise return without
    // writing the present drafts.
    setDraftDirty(on);
    if (on)
        flushDrafts();
    else if (m_storeDrafts)
        queueDraftsWrite({std::nullopt, DraftsWrite::removal});
}

void Workspace::detachDrafts()
{
    m_draftSave.cancel();
    setKeepsTextDrafts(false);
    m_storeDrafts = {};
    // A write already handed to the store cannot be called back; one still queued is dropped.
    m_queuedDraftsWrite.reset();
}

void Workspace::queueDraftsWrite(DraftsWrite write)
{
    // There is one place in the queue and the newest write takes it. If B and then C arrive while
    // A is being written, B is dropped and C follows A.
    m_queuedDraftsWrite = std::move(write);
    if (!m_writingDrafts)
        runDetached(writeDrafts(), QStringLiteral("The drafts write"));
}

QCoro::Task<void> Workspace::writeDrafts()
{
    QPointer<Workspace> self(this);
    m_writingDrafts = true;
    while (m_queuedDraftsWrite) {
        // The place is emptied before the await, so a write queued meanwhile is found by the next
        // turn of the loop.
        const DraftsWrite write = *std::exchange(m_queuedDraftsWrite, std::nullopt);
        // The copy keeps a coroutine saver's captures alive while it runs.
        const DraftsSaver saver = m_storeDrafts;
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
        finishDraftsWrite(write, ok);
    }
    m_writingDrafts = false;
    // The list is taken out before firing, since a resumed waiter may call `draftsWritten()` again
    // and append to it.
    const auto waiters = std::exchange(m_draftsWaiters, {});
    for (const auto& waiter : waiters)
        waiter->fire();
}

void Workspace::finishDraftsWrite(const DraftsWrite& write, bool ok)
{
    // A newer write is already queued: the store ends up with that one, so it decides.
    if (ok || write.purpose == DraftsWrite::cleanup || m_queuedDraftsWrite)
        return;
    if (write.purpose == DraftsWrite::removal) {
        setError(QStringLiteral("Keychain could not remove the saved drafts."));
        return;
    }
    // The drafts stay in memory. The cleanup queued below is picked up by the loop in
    // `writeDrafts()`, which called this method.
    setKeepsTextDrafts(false);
    // No outdated snapshot may stay behind.
    if (m_storeDrafts)
        m_queuedDraftsWrite = DraftsWrite{std::nullopt, DraftsWrite::cleanup};
    setError(saveFailure());
}

QCoro::Task<void> Workspace::draftsWritten()
{
    // Returns at once when no write runs; otherwise it waits until the queue is empty, not just
    // for the current write.
    if (!m_writingDrafts)
        co_return;
    auto waiter = std::make_shared<Wakeup>();
    m_draftsWaiters.append(waiter);
    co_await waiter->wait();
}
