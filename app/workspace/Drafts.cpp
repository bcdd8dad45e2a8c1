/*
 * Holds the composer drafts and marks them for saving. Changes to the entries end in
 * changedByWrite(), which, while text is kept, marks the drafts dirty and starts the quiet wait
 * that leads to flush(). The chat's composer epoch decides whose typing counts: accepted() raises
 * it, and typeMessage() ignores text from an older composer. Edits carry the chat's controller
 * revision into the draft.
 */
#include "app/workspace/Drafts.h"

#include "app/workspace/Assign.h"
#include "client/api/Record.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

namespace {

QCoro::Task<void> saveAfterQuiet(QPointer<Drafts> drafts, Clock& clock, Cancellation cancellation)
{
    co_await clock.sleep(std::chrono::milliseconds(350), cancellation);
    // flush() cancels the slot this coroutine runs in, so the token is tested before the call and
    // not used after it.
    if (!cancellation.isCancelled() && drafts)
        drafts->flush();
}

std::optional<qint64> controllerRevision(const Record& chat)
{
    return chat.execution().number(QStringLiteral("controllerRevision"));
}

} // namespace

Drafts::Drafts(const VudiAPI& api, std::function<QString()> user, QString client, Clock& clock,
               Alerts& alerts, Sending sending, QObject* parent)
    : QObject(parent), m_api(api), m_user(std::move(user)), m_client(std::move(client)),
      m_clock(clock), m_alerts(alerts), m_sending(std::move(sending)),
      m_save(QStringLiteral("The drafts save"))
{}

Drafts::~Drafts()
{
    m_save.cancel();
}

void Drafts::setEntries(Map entries)
{
    m_entries = std::move(entries);
    changedByWrite();
}

void Drafts::change(const QString& chat, const std::function<void(PromptDraft&)>& change)
{
    // The change works on a copy that is stored only afterwards, so a throw leaves the entries as
    // they were. A chat without a draft starts from a default one.
    PromptDraft draft = m_entries.value(chat);
    change(draft);
    m_entries.insert(chat, std::move(draft));
    changedByWrite();
}

void Drafts::edit(const Record& chat, const std::function<void(PromptDraft&)>& change)
{
    const std::optional<qint64> revision = controllerRevision(chat);
    // `this->` is needed because the parameter hides the method of the same name.
    this->change(chat.id(), [&](PromptDraft& draft) { draft.edit(revision, change); });
}

void Drafts::typeMessage(const QString& text, const Record& chat, qint64 editor)
{
    const QString id = chat.id();
    // The text of a prompt in flight, or typing into a composer that showed a sent prompt.
    if (m_sending(id) || editor != m_composerEpoch.value(id, 0))
        return;
    const std::optional<qint64> revision = controllerRevision(chat);
    change(id, [&](PromptDraft& draft) { draft.updateText(text, revision); });
}

void Drafts::queue(const Record& chat, const QString& text, const QList<DraftFile>& files,
                   bool replace)
{
    const QString id = chat.id();
    const bool pending = m_sending(id);
    const std::optional<qint64> revision = controllerRevision(chat);
    change(id, [&](PromptDraft& draft) { draft.add(text, files, replace, pending, revision); });
}

void Drafts::attach(const DraftFile& file, const Record& chat)
{
    const QString id = chat.id();
    const bool pending = m_sending(id);
    QList<DraftFile> joined;
    if (const auto draft = m_entries.constFind(id); draft != m_entries.constEnd())
        joined = draft->receiving(pending);
    joined.append(file);
    // The joined list serves only this check: limit() throws before queue() has changed anything,
    // and queue() is given just the new file.
    PromptDraft::limit(joined);
    queue(chat, QString(), {file}, false);
}

void Drafts::forget(const QString& chat)
{
    if (m_entries.remove(chat) > 0)
        changedByWrite();
}

void Drafts::accepted(const QString& chat, const QString& key, std::optional<qint64> revision)
{
    const auto draft = m_entries.constFind(chat);
    if (draft == m_entries.constEnd() || draft->key != key)
        return;
    // The new epoch and the next draft are announced together: a composer that hears of the
    // epoch alone would show the sent prompt again.
    m_composerEpoch[chat] += 1;
    // next() is evaluated before the insert or remove, either of which makes the iterator `draft`
    // invalid.
    if (std::optional<PromptDraft> next = draft->next(revision))
        m_entries.insert(chat, std::move(*next));
    else
        m_entries.remove(chat);
    changedByWrite(ComposerEpoch);
    // The sent text should not stay in the store for the quiet period, so the write is started at
    // once.
    flush();
}

void Drafts::clear()
{
    setEntries({});
}

void Drafts::changedByWrite(Changes also)
{
    // Marked and scheduled before anyone hears of the change, so that a listener that flushes
    // the drafts at once finds them due.
    Changes changes = Entries | also;
    if (m_keepsText) {
        // Dirty is announced only when the flag flips, while the wait for the save is started for
        // every change.
        if (!m_dirty)
            changes |= Dirty;
        m_dirty = true;
        m_save.start([this](Cancellation cancellation) {
            return saveAfterQuiet(QPointer<Drafts>(this), m_clock, std::move(cancellation));
        });
    }
    Q_EMIT changed(changes);
}

void Drafts::setDirty(bool dirty)
{
    if (assign(m_dirty, dirty))
        Q_EMIT changed(Dirty);
}

void Drafts::setKeepsText(bool keepsText)
{
    if (assign(m_keepsText, keepsText))
        Q_EMIT changed(KeepsText);
}

void Drafts::setComposerEpoch(QHash<QString, qint64> composerEpoch)
{
    if (assign(m_composerEpoch, std::move(composerEpoch)))
        Q_EMIT changed(ComposerEpoch);
}

DraftSnapshot Drafts::snapshot() const
{
    // The user is asked for at the moment of the snapshot; restore() passes the same origin, user
    // and client.
    return DraftSnapshot(m_api.origin(), m_user(), m_client, m_entries);
}
