#include "app/workspace/Workspace.h"

#include "client/api/Change.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"

#include <QPointer>

namespace {

VudiError unverified()
{
    return VudiError(QStringLiteral("Account update could not be verified."));
}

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
