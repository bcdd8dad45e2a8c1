/*
 * Loads the list of MCP connections and picks the text each row shows. reload starts a load and
 * returns at once, while load and saved can be awaited. An accepted answer replaces the whole
 * list. The changed signal stands for a new list as well as for a new busy, problem or done state,
 * so a view needs just this one.
 */
#include "app/keys/McpSettings.h"

#include "client/actions/KeyListRequest.h"
#include "client/actions/McpAction.h"
#include "client/api/VudiAPI.h"
#include "client/async/TaskSlot.h"

#include <QPointer>

namespace {

QList<Record> connectionsOf(const Record& answer)
{
    return answer.records(QStringLiteral("connections"));
}

} // namespace

McpSettings::McpSettings(KeysRequest context, QObject* parent)
    : QObject(parent), m_context(std::move(context))
{
    connect(&m_activity, &ScreenActivity::busyChanged, this, &McpSettings::changed);
    connect(&m_activity, &ScreenActivity::problemChanged, this, &McpSettings::changed);
    connect(&m_activity, &ScreenActivity::doneChanged, this, &McpSettings::changed);
}

QString McpSettings::detail(const Record& connection)
{
    const QString message = connection.text(QStringLiteral("message"));
    return message.isEmpty() ? McpAction::status(connection) : message;
}

// The same test as in detail(), so a row counts as a warning exactly when its second line is the
// message and not the status.
bool McpSettings::warns(const Record& connection)
{
    return !connection.text(QStringLiteral("message")).isEmpty();
}

QCoro::Task<void> McpSettings::saved(std::optional<QString> note)
{
    // This object may be destroyed while the load is awaited, so self is checked before m_activity
    // is touched. Without a note, the outcome of the load is left as it stands.
    QPointer<McpSettings> self(this);
    co_await load();
    if (self && note)
        m_activity.setProblem(note);
}

void McpSettings::reload()
{
    runDetached(load(), QStringLiteral("loading the MCP connections"));
}

QCoro::Task<void> McpSettings::load()
{
    const Change request = KeyListRequest::mcpConnections();
    const std::function<void(const Record&)> take = [this](const Record& answer) {
        m_connections = connectionsOf(answer);
        Q_EMIT changed();
    };
    co_await m_loads.run(this, m_activity, ScreenActivity::Keep::nothing, request, m_context.api,
                         take);
}
