#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcorofuture.h>
#include <qcorotask.h>

// Runs blocking work (Git, file reads) on the shared thread pool, so that the thread that awaits
// it keeps serving its events; the task ends back on that thread with the work's result or error.
template <typename T> class OffThread
{
public:
    static QCoro::Task<T> run(std::function<T()> work)
    {
        auto outcome = std::make_shared<Outcome>();
        const QFuture<void> done = start(std::move(work), outcome);
        co_await done;
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        co_return T(std::move(*outcome->value));
    }

private:
    struct Outcome
    {
        std::optional<T> value;
        std::exception_ptr error;
    };

    static QFuture<void> start(std::function<T()> work, std::shared_ptr<Outcome> outcome)
    {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        QThreadPool::globalInstance()->start([work = std::move(work), outcome, promise] {
            try {
                outcome->value.emplace(work());
            } catch (...) {
                outcome->error = std::current_exception();
            }
            promise->finish();
        });
        return future;
    }
};
