#pragma once

#include "client/async/Cancellation.h"
#include "host/store/HostState.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

class FolderHost;
class TurnQueue;
class Wakeup;

// The grant withdrawals and forgets made on this computer that Vudi has not settled, numbered by
// one growing change counter, written to the host's state one write after another, and the last
// sync failure of each folder. Confined to the host's thread.
class PendingChanges
{
public:
    // Starts from the pending changes stored in the link's state.
    explicit PendingChanges(FolderHost& host);
    ~PendingChanges();
    PendingChanges(const PendingChanges&) = delete;
    PendingChanges& operator=(const PendingChanges&) = delete;

    const QMap<QString, HostState::Denial>& denials() const { return m_denials; }
    std::optional<HostState::Denial> denial(const QString& id) const;
    qint64 revision() const { return m_revision; }

    // A new change number.
    qint64 next();
    // Records a withdrawal (a forget withdraws both grants too) under a new change number, saves
    // it and stops at once the work it no longer allows. Returns the number.
    qint64 deny(const QString& id, bool app, bool tavro, bool forget);
    // Drops the folder's counters that are older than `revision` and named here.
    void settle(const QString& id, bool app, bool tavro, bool forget, qint64 revision);
    // Schedules a write of the pending changes after the ones already scheduled.
    void save();
    // Waits for the writes scheduled so far; the failure of the last write that finished.
    QCoro::Task<std::optional<QString>> flush();

    // Removes the folders from the stored state, then everything pending for them here. A failed
    // save is thrown and leaves this object's records as they were.
    QCoro::Task<void> drop(QSet<QString> ids);

    const QMap<QString, QString>& syncErrors() const { return m_syncErrors; }
    void setSyncError(const QString& id, const QString& text) { m_syncErrors.insert(id, text); }
    void clearSyncError(const QString& id) { m_syncErrors.remove(id); }

    // The counters of `denied` older than `revision` removed for the folder, as settle() does.
    static void settle(QMap<QString, HostState::Denial>& denied, const QString& id, bool app,
                       bool tavro, bool forget, qint64 revision);
    // The stored form: absent when nothing is pending.
    static std::optional<QMap<QString, HostState::Denial>>
    stored(const QMap<QString, HostState::Denial>& denials);

private:
    struct Flusher
    {
        quint64 write;
        std::shared_ptr<Wakeup> wakeup;
    };

    QCoro::Task<void> write(quint64 number);
    void finished(quint64 number);

    FolderHost& m_host;
    QMap<QString, HostState::Denial> m_denials;
    qint64 m_revision = 0;
    QMap<QString, QString> m_syncErrors;
    std::optional<QString> m_writeError;
    quint64 m_scheduled = 0;
    quint64 m_finished = 0;
    std::shared_ptr<TurnQueue> m_writes;
    QList<Flusher> m_flushers;
    Cancellation m_closing;
};
