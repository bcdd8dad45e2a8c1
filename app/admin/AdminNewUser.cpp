/*
 * Creates an account from the typed fields, then waits for the owner's reload before announcing
 * the end. create() copies the fields into an action, runs it through the page and stops there if
 * the run reports failure.
 */
#include "app/admin/AdminNewUser.h"

#include "app/admin/AdminPage.h"
#include "client/actions/AdminAction.h"

#include <QPointer>

namespace {

// The action is taken by value, so it lives as long as the coroutine; the API is a reference and
// must outlive the await.
QCoro::Task<std::optional<QString>> sendCreation(AdminAction action, VudiAPI& api,
                                                 Cancellation cancellation)
{
    const Change change = action.change();
    co_await change.send(api, cancellation);
    co_return std::nullopt;
}

} // namespace

AdminNewUser::AdminNewUser(std::shared_ptr<VudiAPI> api, std::shared_ptr<AdminAccount> account,
                           Created created, QObject* parent)
    : QObject(parent), m_page(new AdminPage(std::move(api), std::move(account), this)),
      m_created(std::move(created))
{}

QCoro::Task<void> AdminNewUser::create()
{
    const QPointer<AdminNewUser> self(this);
    const AdminAction action = AdminAction::createUser(name, email, password, admin);
    // Captures a copy of the action, so later edits to the fields do not alter what is sent.
    const AdminPage::Work work = [action](VudiAPI& api, Cancellation cancellation) {
        return sendCreation(action, api, std::move(cancellation));
    };
    const bool created = co_await m_page->run(work);
    if (!self || !created)
        co_return;
    // The callback is optional, and calling an empty std::function would throw.
    if (m_created) {
        QCoro::Task<void> reloading = m_created();
        co_await std::move(reloading);
    }
    // The reload is a second wait during which the form may have been destroyed, so the guard is
    // tested again.
    if (self)
        Q_EMIT finished();
}
