#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QObject>
#include <memory>
#include <optional>
#include <qcorotask.h>

class AdminAccount;
class AdminPage;
class VudiAPI;

// The agent sandboxes of the server: how many run at once (and changing that), the ones running
// now with a way to stop each, and the server's nodes when there is more than one.
class AdminSandboxes : public QObject
{
    Q_OBJECT

public:
    static constexpr int lowest = 1;
    static constexpr int highest = 50;

    AdminSandboxes(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                   QObject* parent = nullptr);

    AdminPage& page() const { return *m_page; }
    const Record& limits() const { return m_limits; }
    QList<Record> sandboxes() const;
    const QList<Record>& nodes() const { return m_nodes; }
    bool showsNodes() const { return m_nodes.size() >= 2; }

    int limit() const { return m_limit; }
    // The stepper keeps it within 1 to 50, or within a value loaded outside them.
    void setLimit(int limit);
    bool saveEnabled() const;
    QString limitLabel() const;
    QString footer() const;

    // The sandbox list, then the limits, then the nodes, one after the other.
    QCoro::Task<void> reload();
    // Outside the runner: a failure changes nothing and shows nothing.
    QCoro::Task<void> loadLimits();
    // Saves the limit, then reads the server's own value back into the stepper.
    QCoro::Task<void> saveLimit();

    const std::optional<Record>& stopping() const { return m_stopping; }
    void askStop(const Record& sandbox);
    void cancelStop();
    // Stops the sandbox that waited for confirmation, as held when the person confirmed; only
    // the list is reloaded.
    QCoro::Task<void> stop(Record sandbox);

    static QString title(const Record& sandbox);
    static QString detail(const Record& sandbox);
    static QString nodeLabel(const Record& node);
    static QString nodeValue(const Record& node);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> loadNodes();

    AdminPage* m_page;
    std::shared_ptr<VudiAPI> m_api;
    Record m_limits;
    QList<Record> m_nodes;
    int m_limit = 6;
    std::optional<Record> m_stopping;
};
