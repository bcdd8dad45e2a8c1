/*
 * Holds the draft of an SSH connection and runs its host key check, save and removal. The start
 * methods launch these as detached tasks, and each runs under the one ScreenActivity that busy and
 * problem states come from. Found keys wait in m_checked until trustChecked moves them into the
 * draft. Save and removal both go through finish, which sends the change, waits for the saved
 * callback and then closes the form.
 */
#include "app/keys/SshForm.h"

#include "client/actions/GitKeyAction.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"
#include "client/text/TextRules.h"

#include <QPointer>
#include <algorithm>

namespace {

QString hostKeysKey()
{
    return QStringLiteral("hostKeys");
}

} // namespace

SshForm::SshForm(KeysRequest context, Record key, std::optional<Record> editing,
                 QList<Record> others, Callback saved, std::function<void()> close, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_key(std::move(key)),
      m_editing(std::move(editing)), m_others(std::move(others)), m_saved(std::move(saved)),
      m_close(std::move(close))
{
    if (m_editing)
        m_draft = SshDraft(*m_editing);
    // A jump host that is no longer among the key's connections is not offered, so it is not
    // sent either: the picker shows "None".
    const QList<std::pair<QString, QString>> offered = jumpHosts();
    // jumpHosts() gives pairs of alias and id, so second is the id. With ids "a" and "b" on offer,
    // a draft holding "c" is cleared; one that is already empty stays empty.
    if (std::none_of(offered.begin(), offered.end(),
                     [this](const auto& host) { return host.second == m_draft.jumpID; }))
        m_draft.jumpID.clear();
    connect(&m_activity, &ScreenActivity::busyChanged, this, &SshForm::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &SshForm::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &SshForm::changed);
}

// The change is made on a copy so that old and new can be compared. An equal draft emits nothing,
// so a view that writes back the value it was just given does not start a loop.
void SshForm::edit(const std::function<void(SshDraft&)>& change)
{
    SshDraft draft = m_draft;
    change(draft);
    if (draft == m_draft)
        return;
    // Keys found for another server must not be the ones "Trust these keys" pins.
    if (draft.host != m_draft.host || draft.port != m_draft.port)
        m_checked.clear();
    m_draft = std::move(draft);
    Q_EMIT changed();
}

QString SshForm::title() const
{
    return m_editing ? m_editing->text(QStringLiteral("alias"))
                     : QStringLiteral("Add SSH connection");
}

// Leaves out the connection being edited, which cannot serve as its own jump host. A new
// connection has no id yet, so the whole list is offered.
QList<std::pair<QString, QString>> SshForm::jumpHosts() const
{
    const QString self = m_editing ? m_editing->text(QStringLiteral("id")) : QString();
    QList<std::pair<QString, QString>> hosts;
    for (const Record& other : m_others) {
        const QString id = other.text(QStringLiteral("id"));
        if (!m_editing || id != self)
            hosts.append({other.text(QStringLiteral("alias")), id});
    }
    return hosts;
}

// Spaces alone count as no keys.
bool SshForm::offersTrustFirst() const
{
    return TextRules::trimmed(m_draft.hostKeys).isEmpty();
}

QString SshForm::removeTitle() const
{
    return QStringLiteral("Remove ") +
           (m_editing ? m_editing->text(QStringLiteral("alias")) : QString()) + QLatin1Char('?');
}

QString SshForm::removeMessage() const
{
    const QString alias = m_editing ? m_editing->text(QStringLiteral("alias")) : QString();
    return QStringLiteral("Agents can no longer run ssh ") + alias + QStringLiteral(" with ") +
           m_key.text(QStringLiteral("name")) +
           QStringLiteral(". Chats that use it fail until you add it again.");
}

// The text is made from m_checked before that is cleared, and it replaces host keys already in the
// draft.
void SshForm::trustChecked()
{
    m_draft.hostKeys = GitKeyAction::hostKeysText(m_checked);
    m_checked.clear();
    Q_EMIT changed();
}

void SshForm::startCheck()
{
    runDetached(check(), QStringLiteral("checking host keys"));
}

void SshForm::startSave()
{
    runDetached(save(), QStringLiteral("saving an SSH connection"));
}

void SshForm::startRemove()
{
    runDetached(remove(), QStringLiteral("removing an SSH connection"));
}

QCoro::Task<void> SshForm::check()
{
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this] {
        return sendCheck();
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
}

QCoro::Task<void> SshForm::sendCheck()
{
    // Copies of what is being asked about, to compare with the draft after the await: if the port
    // went from "22" to "2222" meanwhile, the answer is dropped.
    const QString host = m_draft.host;
    const QString port = m_draft.port;
    const Change request = GitKeyAction::checkHost(host, port).change(m_key);
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<SshForm> self(this);
    const Record answer = co_await request.send(*api);
    // The keys of a server the person has since moved away from are not shown.
    if (!self || m_draft.host != host || m_draft.port != port)
        co_return;
    m_checked = answer.records(hostKeysKey());
    Q_EMIT changed();
}

// Draft, key and record are copied first, so edits made while the request is on its way do not
// alter what is sent.
QCoro::Task<void> SshForm::save()
{
    const SshDraft draft = m_draft;
    const Record key = m_key;
    const std::optional<Record> editing = m_editing;
    // The change is built later, inside send(), so an error thrown while building it arises within
    // the activity's work, just like one from sending.
    const std::function<Change()> build = [draft, key, editing] {
        return draft.change(key, editing);
    };
    co_await finish(build);
}

// Does nothing in a form for a new connection, which has no record to remove.
QCoro::Task<void> SshForm::remove()
{
    if (!m_editing)
        co_return;
    const Record key = m_key;
    const Record connection = *m_editing;
    const std::function<Change()> build = [key, connection] {
        return GitKeyAction::removeConnection(connection).change(key);
    };
    co_await finish(build);
}

QCoro::Task<void> SshForm::finish(std::function<Change()> build)
{
    // Once a save or removal went through the form is on its way out: another press while the
    // key page reloads would add the connection twice.
    if (busy() || m_finished)
        co_return;
    QPointer<SshForm> self(this);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, build] {
        return send(build);
    };
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    if (!self || outcome.failure)
        co_return;
    // Set before saved() is awaited, as that wait is when a second press could get in. After a
    // failure this point is not reached, so the person can try again.
    m_finished = true;
    // Both callbacks are copied because the form may be destroyed while saved() is awaited. From
    // here on no member is touched.
    const Callback saved = m_saved;
    const std::function<void()> close = m_close;
    co_await saved();
    close();
}

QCoro::Task<void> SshForm::send(std::function<Change()> build)
{
    const Change request = build();
    // A shared pointer of its own keeps the API object alive across the await, even if the form
    // goes first.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
}
