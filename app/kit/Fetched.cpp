/*
 * Turns a request's outcome into a value: an exception from building or sending is caught inside
 * the coroutine and kept as text, so a caller awaits a Fetched and looks at `failure` first. The
 * overload with `build` ends in the plain one.
 */
#include "app/kit/Fetched.h"

#include "app/kit/ErrorText.h"
#include "client/api/VudiAPI.h"

QCoro::Task<Fetched> fetch(Change request, std::shared_ptr<VudiAPI> api)
{
    Fetched fetched;
    try {
        fetched.answer = co_await request.send(*api);
    } catch (...) {
        fetched.failure = errorText(std::current_exception());
    }
    co_return fetched;
}

QCoro::Task<Fetched> fetch(std::function<Change()> build, std::shared_ptr<VudiAPI> api)
{
    std::optional<Change> request;
    try {
        request = build();
    } catch (...) {
        co_return Fetched{{}, errorText(std::current_exception())};
    }
    const Change built = *request;
    co_return co_await fetch(built, api);
}
