#include "app/workspace/Workspace.h"

#include "app/kit/ErrorText.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"

bool Workspace::isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (const TransportError& transport) {
        return transport.networkError() == QNetworkReply::OperationCanceledError;
    } catch (...) {
        return false;
    }
}

std::optional<qint64> Workspace::statusOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const VudiError& vudi) {
        return vudi.status();
    } catch (...) {
        return std::nullopt;
    }
}

void Workspace::report(std::exception_ptr error, const Cancellation& task)
{
    if (!error || task.isCancelled() || isCancellation(error))
        return;
    if (statusOf(error) == 401) {
        m_onExpiry();
        return;
    }
    setError(errorText(error));
}

void Workspace::retire()
{
    detachDrafts();
    m_historyTask.cancel();
    m_indexTask.cancel();
    for (const Cancellation& retry : std::as_const(m_retries))
        retry.cancel();
    m_retries.clear();
    setWaiting({});
    setOutbox(Outbox());
    setConnected(false);
    setDrafts({});
    setChats({});
    setTimeline(Transcript());
}
