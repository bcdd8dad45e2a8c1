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

bool McpSettings::warns(const Record& connection)
{
    return !connection.text(QStringLiteral("message")).isEmpty();
}

QCoro::Task<void> McpSettings::saved(std::optional<QString> note)
{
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
    const int number = ++m_loads;
    const std::optional<QString> noDoneLine;
    const ScreenActivity::Work work = [this, number] {
        return fetch(number);
    };
    co_await m_activity.run(ScreenActivity::Keep::nothing, noDoneLine, work);
}

QCoro::Task<void> McpSettings::fetch(int number)
{
    const Change request = KeyListRequest::mcpConnections();
    const std::shared_ptr<VudiAPI> api = m_context.api;
    QPointer<McpSettings> self(this);
    Record answer;
    try {
        answer = co_await request.send(*api);
    } catch (...) {
        // A superseded load shows no problem of its own.
        if (!self || number != m_loads)
            co_return;
        throw;
    }
    if (!self || number != m_loads)
        co_return;
    m_connections = connectionsOf(answer);
    Q_EMIT changed();
}
