/*
 * Runs a page's requests and turns their outcome into data, a problem line or a done line.
 * Loading, sending and running work share one shape: begin() counts the request, the await
 * follows, a QPointer tells whether the page still exists, the account sees the failure, and end()
 * counts the request off.
 */
#include "app/admin/AdminPage.h"

#include "app/admin/AdminAccount.h"
#include "app/kit/ErrorText.h"
#include "client/api/VudiAPI.h"

#include <QPointer>

AdminPage::AdminPage(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                     QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_account(std::move(account)),
      m_activity(new ScreenActivity(ScreenActivity::WhileBusy::overlap, this))
{}

AdminPage::~AdminPage()
{
    // Sends and work hold m_alive, loads hold m_newestLoad, so both have to be cancelled to reach
    // the requests still running.
    m_alive.cancel();
    m_newestLoad.cancel();
}

void AdminPage::setData(Record data)
{
    m_data = std::move(data);
    Q_EMIT dataChanged();
}

void AdminPage::supersede()
{
    // Cancelling alone can't take back an answer that has already arrived; the new number makes
    // load() drop that one too.
    ++m_loads;
    m_newestLoad.cancel();
}

void AdminPage::begin(bool keeping)
{
    ++m_running;
    if (!keeping) {
        m_activity->setProblem(std::nullopt);
        m_activity->setDone(std::nullopt);
    }
    m_activity->setBusy(true);
}

void AdminPage::end()
{
    --m_running;
    // Requests may overlap: with two running, the first to finish leaves the count at 1 and the
    // page stays busy.
    m_activity->setBusy(m_running > 0);
}

QCoro::Task<void> AdminPage::load(Change read, bool keeping)
{
    const QPointer<AdminPage> self(this);
    supersede();
    const int number = m_loads;
    m_newestLoad = Cancellation();
    const Cancellation cancellation = m_newestLoad;
    const std::shared_ptr<VudiAPI> api = m_api;
    begin(keeping);
    std::exception_ptr failure;
    Record answer;
    try {
        answer = co_await read.send(*api, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_account->revokeOn(failure);
    // If load 2 starts while load 1 waits, m_loads is 2 when load 1 resumes, so its answer and its
    // error are both dropped. It still reaches end(), or the page would stay busy.
    if (number == m_loads) {
        if (!failure)
            setData(answer);
        else if (!keeping || !m_activity->problem())
            m_activity->setProblem(errorText(failure));
    }
    end();
}

QCoro::Task<void> AdminPage::send(AdminAction action, Change reload, QString done)
{
    const QPointer<AdminPage> self(this);
    const Cancellation alive = m_alive;
    const std::shared_ptr<VudiAPI> api = m_api;
    begin(false);
    std::exception_ptr failure;
    try {
        // Built inside the try, so an exception from change() becomes the problem line just as a
        // failed request does.
        const Change change = action.change();
        co_await change.send(*api, alive);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_account->revokeOn(failure);
    if (failure)
        m_activity->setProblem(errorText(failure));
    else
        m_activity->setDone(done);
    end();
    co_await load(reload, true);
}

QCoro::Task<bool> AdminPage::run(Work work)
{
    const QPointer<AdminPage> self(this);
    const Cancellation alive = m_alive;
    const std::shared_ptr<VudiAPI> api = m_api;
    begin(false);
    std::exception_ptr failure;
    std::optional<QString> done;
    try {
        QCoro::Task<std::optional<QString>> working = work(*api, alive);
        done = co_await std::move(working);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    m_account->revokeOn(failure);
    if (failure)
        m_activity->setProblem(errorText(failure));
    else if (done)
        m_activity->setDone(done);
    end();
    co_return !failure;
}
