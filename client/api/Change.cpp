#include "client/api/Change.h"

#include "client/api/VudiAPI.h"

QCoro::Task<Record> Change::send(VudiAPI& api, Cancellation cancellation) const
{
    // Not a coroutine: call() takes copies, so a temporary Change may go away at once.
    return api.call(path, method, body, query, std::move(cancellation));
}
