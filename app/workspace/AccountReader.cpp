/*
 * Hands out a callable that refreshes a workspace's account through a guarded pointer, and returns
 * a finished task once the workspace is destroyed.
 */
#include "app/workspace/AccountReader.h"

#include "app/workspace/Workspace.h"

#include <QPointer>

namespace {

QCoro::Task<void> noRead()
{
    co_return;
}

} // namespace

std::function<QCoro::Task<void>(Cancellation)> accountReader(Workspace& workspace)
{
    return [shown = QPointer<Workspace>(&workspace)](Cancellation cancellation) {
        return shown ? shown->refreshAccount(std::move(cancellation)) : noRead();
    };
}
