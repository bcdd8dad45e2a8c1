#pragma once

#include "app/kit/ScreenActivity.h"
#include "client/actions/AdminAction.h"
#include "client/api/Change.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class AdminAccount;
class VudiAPI;

// The engine of one administrator page: reads one endpoint into `data` and sends administrator
// changes, under the page's busy, problem and done lines. A refusal by the server with HTTP 403
// takes the account's administrator flag away. Loads are numbered: one that a newer load
// replaced, or whose page went away, is cancelled and leaves the page as it is.
class AdminPage : public QObject
{
    Q_OBJECT

public:
    // Work of the page's own on the runner; gives the done line, or none.
    using Work = std::function<QCoro::Task<std::optional<QString>>(VudiAPI&, Cancellation)>;

    AdminPage(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
              QObject* parent = nullptr);
    ~AdminPage() override;

    ScreenActivity& activity() const { return *m_activity; }
    const Record& data() const { return m_data; }
    void setData(Record data);
    AdminAccount& account() const { return *m_account; }

    // A fresh load clears the lines first; a keeping one leaves them, and a problem already
    // shown stays over its own.
    QCoro::Task<void> load(Change read, bool keeping);
    // Sends the change the action builds, shows `done` or the failure, and then reloads
    // `reload` keeping what the send showed. A refused action sends nothing and still reloads.
    QCoro::Task<void> send(AdminAction action, Change reload, QString done);
    // Runs `work` fresh on the runner; a failure becomes the problem line. True on success.
    QCoro::Task<bool> run(Work work);
    // Drops every load started so far.
    void supersede();

Q_SIGNALS:
    void dataChanged();

private:
    void begin(bool keeping);
    void end();

    std::shared_ptr<VudiAPI> m_api;
    std::shared_ptr<AdminAccount> m_account;
    ScreenActivity* m_activity;
    Record m_data;
    // Requests in flight: the runner is busy while any is.
    int m_running = 0;
    int m_loads = 0;
    Cancellation m_newestLoad;
    // Cancelled when the page goes away.
    Cancellation m_alive;
};
