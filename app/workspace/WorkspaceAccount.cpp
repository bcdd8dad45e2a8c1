#include "app/workspace/Workspace.h"

#include "client/actions/SessionRequest.h"
#include "client/api/Change.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"

#include <QPointer>

namespace {

VudiError unverified()
{
    return VudiError(QStringLiteral("Account update could not be verified."));
}

// Every read of the account the process started: only the newest may apply its answer, across
// sign-ins too.
quint64 accountReads = 0;

} // namespace

QCoro::Task<void> Workspace::saveAccount(Change change)
{
    const QPointer<Workspace> self(this);
    const Record answer = co_await change.send(*m_api);
    if (!self)
        throw Cancelled();
    const Record user = answer.object(QLatin1String("user"));
    const QString id = user.text(QLatin1String("id"));
    // An answer without an id proves nothing about whose account changed.
    if (id.isEmpty() || id != m_account.text(QLatin1String("id")))
        throw unverified();
    setAccount(user);
}

QCoro::Task<void> Workspace::refreshAccount(Cancellation cancellation)
{
    const QPointer<Workspace> self(this);
    const quint64 ticket = ++accountReads;
    const Record snapshot = m_account;
    const Change me = SessionRequest::me();
    Record answer;
    try {
        answer = co_await me.send(*m_api, cancellation);
    } catch (...) {
        co_return;
    }
    if (!self || cancellation.isCancelled())
        co_return;
    const Record user = answer.object(QLatin1String("user"));
    const QString id = QLatin1String("id");
    if (ticket != accountReads || user.text(id) != m_account.text(id) || m_account != snapshot)
        co_return;
    setAccount(user);
}
