/*
 * Holds the state of one Git key's page: a fixed copy of its record, its SSH connections and the
 * progress of its deletion. Loading fetches the full key list and picks this key's connections out
 * of it. Deletion runs through the activity, marks the key as gone, awaits the owner's changed
 * callback and then calls leave. That last part can outlive this object, so it works on local
 * copies.
 */
#include "app/keys/GitKeyView.h"

#include "app/kit/Words.h"
#include "client/actions/GitKeyAction.h"
#include "client/actions/KeyListRequest.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QString keysKey()
{
    return QStringLiteral("keys");
}

QString connectionsKey()
{
    return QStringLiteral("connections");
}

} // namespace

// Two things here are called changed: the parameter is the callback kept in m_changed, while the
// qualified GitKeyView::changed in the connections is the signal.
GitKeyView::GitKeyView(KeysRequest context, Record key, Callback changed,
                       std::function<void()> leave, QObject* parent)
    : QObject(parent), m_context(std::move(context)), m_key(std::move(key)),
      m_changed(std::move(changed)), m_leave(std::move(leave))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &GitKeyView::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &GitKeyView::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &GitKeyView::changed);
}

QString GitKeyView::usedIn() const
{
    return m_key.text(QStringLiteral("projectName"), QStringLiteral("My private chats"));
}

// An empty time means the key has not been used, and is shown as "Never" instead of being passed
// on as a date.
QString GitKeyView::lastUsed() const
{
    const QString lastUsed = m_key.text(QStringLiteral("lastUsedAt"));
    return lastUsed.isEmpty() ? QStringLiteral("Never") : Words::date(lastUsed);
}

bool GitKeyView::canManage() const
{
    return m_key.flag(QStringLiteral("canManage"));
}

// A connection without a port gets 22, the standard SSH port: user "deploy" on host "web1" gives
// "deploy@web1:22".
QString GitKeyView::address(const Record& connection)
{
    return connection.text(QStringLiteral("user")) + QLatin1Char('@') +
           connection.text(QStringLiteral("host")) + QLatin1Char(':') +
           QString::number(connection.number(QStringLiteral("port")).value_or(22));
}

QString GitKeyView::deleteTitle() const
{
    return QStringLiteral("Delete ") + m_key.text(QStringLiteral("name")) + QLatin1Char('?');
}

void GitKeyView::copyPublicKey()
{
    m_context.copy(m_key.text(QStringLiteral("publicKey")));
    m_activity.setDone(QStringLiteral("Copied"));
}

void GitKeyView::reload()
{
    runDetached(load(), QStringLiteral("loading a Git key's connections"));
}

void GitKeyView::startDelete()
{
    runDetached(remove(), QStringLiteral("deleting a Git key"));
}

// Asks for all Git keys, as the list page does. Only the connections are taken from the answer;
// m_key keeps the values the page was opened with.
QCoro::Task<void> GitKeyView::load()
{
    const Change request = KeyListRequest::gitKeys();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        takeConnections(answer);
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::nothing, request, m_context.api,
                         take);
}

// Finds this key by its id. Clearing first means that a key missing from the answer ends with no
// connections and not with the old ones.
void GitKeyView::takeConnections(const Record& answer)
{
    m_connections.clear();
    for (const Record& key : answer.records(keysKey())) {
        if (key.text(QStringLiteral("id")) == m_key.text(QStringLiteral("id"))) {
            m_connections = key.records(connectionsKey());
            break;
        }
    }
    Q_EMIT changed();
}

QCoro::Task<void> GitKeyView::remove()
{
    // A press does nothing while a load or another deletion is running, or once the key is gone.
    if (busy() || m_gone)
        co_return;
    QPointer<GitKeyView> self(this);
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this] {
        return sendDelete();
    };
    const ScreenActivity::Outcome outcome =
        co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
    // self is tested first, because m_activity is a member and may not be read after this object
    // is deleted. On a failure the page stays open with its problem and can be tried again.
    if (!self || outcome.failure || m_activity.problem())
        co_return;
    // Gone on the server: a second press before the page closes has nothing to send.
    m_gone = true;
    Q_EMIT changed();
    // Copied before the wait because the page may be deleted while the callback runs. From here on
    // the coroutine uses only these locals, and leave comes last, once the list has had its
    // reload.
    const Callback changedCallback = m_changed;
    const std::function<void()> leave = m_leave;
    co_await changedCallback();
    leave();
}

QCoro::Task<void> GitKeyView::sendDelete()
{
    const Change request = GitKeyAction::deleteKey().change(m_key);
    // The share held here keeps the API alive for the whole request, even if the page closes in
    // the meantime.
    const std::shared_ptr<VudiAPI> api = m_context.api;
    co_await request.send(*api);
}
