#pragma once

#include "app/keys/KeysRequest.h"
#include "app/kit/NewestLoad.h"
#include "app/kit/ScreenActivity.h"

#include <QObject>
#include <qcorotask.h>

// The MCP connections page: every connection with its state, and the way to add one.
class McpSettings : public QObject
{
    Q_OBJECT

public:
    explicit McpSettings(KeysRequest context, QObject* parent = nullptr);

    const KeysRequest& context() const { return m_context; }
    ScreenActivity& activity() { return m_activity; }
    bool busy() const { return m_activity.busy(); }
    const std::optional<QString>& problem() const { return m_activity.problem(); }

    const QList<Record>& connections() const { return m_connections; }
    bool showsEmpty() const { return m_connections.isEmpty() && !busy(); }
    // The second line of a row: the connection's message, else its status.
    static QString detail(const Record& connection);
    static bool warns(const Record& connection);

    // After the form saved a new connection: reload, then show its note.
    QCoro::Task<void> saved(std::optional<QString> note);

    void reload();
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    KeysRequest m_context;
    // Loads may overlap (the page, a refresh, a sheet's callback): only the newest writes.
    ScreenActivity m_activity{ScreenActivity::WhileBusy::overlap};
    NewestLoad m_loads;
    QList<Record> m_connections;
};
