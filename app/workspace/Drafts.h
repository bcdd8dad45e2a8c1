#pragma once

#include "client/async/TaskSlot.h"
#include "client/conversation/DraftFile.h"
#include "client/conversation/DraftSnapshot.h"
#include "client/conversation/PromptDraft.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Alerts;
class Clock;
class Record;
class VudiAPI;
class Wakeup;

// The composer drafts of one account, one per chat, and their copy in the secret store: while
// text drafts are kept, a save follows 0.35 s after the last change.
class Drafts : public QObject
{
    Q_OBJECT

public:
    enum Change
    {
        Entries = 1 << 0,
        Dirty = 1 << 1,
        KeepsText = 1 << 2,
        ComposerEpoch = 1 << 3,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    using Map = QHash<QString, PromptDraft>;
    // Stores the snapshot (or deletes the stored one for nullopt); true when it worked.
    // Asynchronous because the secret store is.
    using Saver = std::function<QCoro::Task<bool>(std::optional<DraftSnapshot>)>;
    // Whether the chat's prompt is on its way.
    using Sending = std::function<bool(const QString&)>;

    // The snapshots are of `api`'s server, the user `user()` and the client `client`.
    Drafts(const VudiAPI& api, std::function<QString()> user, QString client, Clock& clock,
           Alerts& alerts, Sending sending, QObject* parent = nullptr);
    ~Drafts() override;

    const Map& entries() const { return m_entries; }
    bool dirty() const { return m_dirty; }
    bool keepsText() const { return m_keepsText; }
    bool storesDrafts() const { return bool(m_saver); }
    // Per chat, which composer may type into its draft: a new one after each accepted prompt.
    const QHash<QString, qint64>& composerEpoch() const { return m_composerEpoch; }

    // Changes the chat's draft (a new one when it has none) in place; a change that throws
    // leaves the drafts and the save alone.
    void change(const QString& chat, const std::function<void(PromptDraft&)>& change);
    // The same at the chat's controller revision.
    void edit(const Record& chat, const std::function<void(PromptDraft&)>& change);
    // The composer's text for the chat; ignored while the chat is sending or when `editor` is
    // not the chat's current composer epoch.
    void typeMessage(const QString& text, const Record& chat, qint64 editor);
    void queue(const Record& chat, const QString& text, const QList<DraftFile>& files,
               bool replace);
    // Throws VudiError (the attachment limit) and then changes nothing.
    void attach(const DraftFile& file, const Record& chat);
    // Drops the chat's draft.
    void forget(const QString& chat);
    // The prompt of `key` was accepted: the chat's composer starts afresh and its draft becomes
    // what follows it at `revision`. Nothing when the draft moved on to another key.
    void accepted(const QString& chat, const QString& key, std::optional<qint64> revision);

    // Unset (empty function) = drafts are not stored.
    void setSaver(Saver saver);
    void restore(const DraftSnapshot& snapshot);
    // Starts writing the drafts when a write is due; never waits for the secret store.
    void flush();
    // Ends once no write of the drafts is under way or queued. Await it before posting a prompt,
    // and after detach() before touching the stored drafts yourself.
    QCoro::Task<void> written();
    void keep(bool on);
    void detach();
    // Drops every draft, as when the sign-in ends.
    void clear();

Q_SIGNALS:
    void changed(Drafts::Changes changes);

private:
    friend class PartWrites;

    // One queued call of the saver; a newer one replaces a queued one that has not started.
    struct Write
    {
        enum Purpose
        {
            save,
            removal,
            cleanup
        };
        std::optional<DraftSnapshot> snapshot;
        Purpose purpose;
    };

    void setEntries(Map entries);
    void setDirty(bool dirty);
    void setKeepsText(bool keepsText);
    void setComposerEpoch(QHash<QString, qint64> composerEpoch);
    // Announces the entries with `also`.
    void changedByWrite(Changes also = {});
    DraftSnapshot snapshot() const;
    void queueWrite(Write write);
    QCoro::Task<void> writeAll();
    void finishWrite(const Write& write, bool ok);

    const VudiAPI& m_api;
    std::function<QString()> m_user;
    QString m_client;
    Clock& m_clock;
    Alerts& m_alerts;
    Sending m_sending;
    Map m_entries;
    bool m_dirty = false;
    bool m_keepsText = false;
    QHash<QString, qint64> m_composerEpoch;
    TaskSlot m_save;
    Saver m_saver;

    // The secret store's side: the write under way, the one queued behind it and whoever waits
    // for both to end.
    bool m_writing = false;
    std::optional<Write> m_queuedWrite;
    QList<std::shared_ptr<Wakeup>> m_waiters;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Drafts::Changes)
