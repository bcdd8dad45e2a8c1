/*
 * Carries a file call through as a coroutine that leaves the host's thread for the work alone.
 * work() packs the job, run() awaits it, and recheck() decides whether the result may still go
 * out. No co_await stands between recheck() and the send, so the coroutine does not suspend on a
 * state it has just checked.
 */
#include "host/files/FileRequest.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/files/Files.h"
#include "host/files/Folders.h"
#include "host/files/OffThread.h"

namespace {

std::function<FileAnswer()> work(const QString& method, const QJsonObject& params,
                                 const FileSession& session)
{
    // Captured by value, because the job runs on another thread and must not share the coroutine's
    // variables.
    return [method, params, session] {
        Folders::verify(session.cwd, session.cwdId);
        return Files::answer(method, session, params);
    };
}

HostError unreadable(const std::exception& error)
{
    return HostError(QStringLiteral("unreadable"), QString::fromUtf8(error.what()));
}

HostError noSession()
{
    return HostError(QStringLiteral("not_found"),
                     QStringLiteral("This computer has no such session."));
}

// The last look before anything is sent.
void recheck(const FileSession& session, const FileRequestHost& host)
{
    if (std::optional<HostError> refusal = host.allowed())
        throw *refusal;
    if (!host.sameSession())
        throw noSession();
    try {
        Folders::verify(session.cwd, session.cwdId);
    } catch (const HostError&) {
        // A HostError keeps its own code; other failures become "workspace_unavailable" here, but
        // "unreadable" when they happen during the work.
        throw;
    } catch (const std::exception& error) {
        throw HostError(QStringLiteral("workspace_unavailable"), QString::fromUtf8(error.what()));
    }
}

} // namespace

QCoro::Task<QJsonObject> FileRequest::run(QString method, QJsonObject params, FileSession session,
                                          FileRequestHost host, Clock& clock)
{
    FileAnswer answer;
    try {
        // Comes before allowed(), so that the grant is judged on freshly reconciled folders.
        co_await host.sync();
        if (std::optional<HostError> refusal = host.allowed())
            throw *refusal;
        const std::chrono::milliseconds began = clock.now();
        answer = co_await OffThread<FileAnswer>::run(work(method, params, session));
        // The second sync serves recheck() below. Exactly 1000 ms does not trigger it, 1001 ms
        // does.
        if (clock.now() - began > slow)
            co_await host.sync();
    } catch (const HostError&) {
        throw;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        throw unreadable(error);
    }
    recheck(session, host);
    host.send(answer.type, answer.payload);
    co_return QJsonObject(answer.result);
}
