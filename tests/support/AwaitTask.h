#pragma once

#include "tests/support/WaitUntil.h"

#include <exception>
#include <optional>
#include <qcorotask.h>
#include <stdexcept>

// Runs the event loop until the task ends and gives its result or rethrows its error. (The
// library's own waitFor never returns when the task throws.) A task still running after
// `timeoutMs` is a test failure, reported as an exception.
template <typename T> T awaitTask(QCoro::Task<T> task, int timeoutMs = 30'000)
{
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [](QCoro::Task<T> inner, bool& finished, std::exception_ptr& failure,
                     auto& value) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                value = true;
            } else {
                value = co_await std::move(inner);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    }(std::move(task), done, error, result);
    if (!waitUntil([&] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
