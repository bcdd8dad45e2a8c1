/*
 * Carries each internal call from request to answer. call() files the reply and a timer in m_calls
 * under a fresh id, sends the frame and starts the time-out. Then either settle() or expire()
 * takes the entry out and hands a result frame to answer(), which turns it into an HTTP status and
 * a JSON body. Whichever comes second finds no entry, so a call is answered once.
 */
#include "host/gateway/InternalCalls.h"

#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "host/gateway/LoopbackReply.h"
#include "host/gateway/RemoteCalls.h"
#include "host/signing/Base64URL.h"

#include <QRandomGenerator>

namespace {

// "h" and 24 characters of URL-safe Base64 from 32 random bytes.
QString callId()
{
    // Each character carries 6 bits, so the 24 kept ones hold 144 random bits. Ids must not repeat
    // among pending calls, as a second insert would replace the first call's reply.
    QByteArray bytes(32, '\0');
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QLatin1Char('h') + base64URL(bytes).left(24);
}

QJsonObject timedOut()
{
    // Shaped like a failed "rpc.res" frame, so answer() treats it like any other error and maps
    // its code to 504.
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("voda"), QStringLiteral("vudi_timeout")},
                         {QStringLiteral("message"),
                          QStringLiteral("Velquarin did not answer this call in time.")}}}};
}

QJsonObject unreachable()
{
    // Already in the flat form that the agent receives, as call() sends it without going through
    // answer().
    return {{QStringLiteral("error"), QStringLiteral("vudi_unavailable")},
            {QStringLiteral("message"), QStringLiteral("Velquarin is unreachable.")}};
}

// The timer and the callback are taken by value so that they live in the coroutine while it
// sleeps; the clock is only referenced and must outlive the wait.
QCoro::Task<void> wait(Clock& clock, Cancellation timer, std::function<void()> expire)
{
    co_await clock.sleep(InternalCalls::timeout, timer);
    expire();
}

} // namespace

InternalCalls::InternalCalls(RemoteCalls& remote, Clock& clock) : m_remote(remote), m_clock(clock)
{}

InternalCalls::~InternalCalls()
{
    // The waits run detached and their callbacks hold `this`, so they must be cancelled before the
    // table goes.
    for (const Pending& call : std::as_const(m_calls))
        call.timer.cancel();
}

int InternalCalls::status(const QString& code)
{
    static const QHash<QString, int> statuses = {
        {QStringLiteral("not_found"), 404},      {QStringLiteral("invalid_input"), 400},
        {QStringLiteral("bad_request"), 400},    {QStringLiteral("forbidden"), 403},
        {QStringLiteral("unauthorized"), 401},   {QStringLiteral("rate_limited"), 429},
        {QStringLiteral("vudi_timeout"), 504},   {QStringLiteral("vudi_unavailable"), 503},
        {QStringLiteral("body_too_large"), 413},
    };
    // A code outside the table, such as the "internal" that answer() falls back on, becomes 409.
    return statuses.value(code, 409);
}

void InternalCalls::call(const QString& method, const QJsonObject& params, const QString& chatId,
                         qint64 generation, std::shared_ptr<LoopbackReply> reply)
{
    if (!m_remote.online()) {
        reply->json(503, unreachable());
        return;
    }
    const QString id = callId();
    const Cancellation timer;
    // Entered before the frame is sent, so that an answer can find its call however soon it comes.
    // The table and the wait each hold a copy of the timer, and cancelling the one must end the
    // other.
    m_calls.insert(id, {std::move(reply), timer});
    m_remote.send({{QStringLiteral("type"), QStringLiteral("rpc.req")},
                   {QStringLiteral("id"), id},
                   {QStringLiteral("method"), method},
                   {QStringLiteral("params"), params},
                   {QStringLiteral("chatId"), chatId},
                   {QStringLiteral("generation"), generation}});
    // The timer is cancelled when the call is answered or this table goes away, so `this`
    // still exists whenever it fires.
    runDetached(wait(m_clock, timer, [this, id] { expire(id); }),
                QStringLiteral("the time-out of an internal call"));
}

bool InternalCalls::settle(const QJsonObject& frame)
{
    const QJsonValue id = frame.value(QLatin1String("id"));
    if (!id.isString())
        return false;
    const auto found = m_calls.find(id.toString());
    if (found == m_calls.end())
        return false;
    // Copied out, because erasing the entry invalidates `found` and the copy keeps the reply alive
    // until it is answered.
    const Pending call = *found;
    m_calls.erase(found);
    call.timer.cancel();
    answer(*call.reply, frame);
    return true;
}

void InternalCalls::expire(const QString& id)
{
    const auto found = m_calls.find(id);
    if (found == m_calls.end())
        return;
    const Pending call = *found;
    m_calls.erase(found);
    answer(*call.reply, timedOut());
}

void InternalCalls::answer(LoopbackReply& reply, const QJsonObject& frame)
{
    // Only a JSON true counts as success: a missing "ok", 1 or "true" is handled as an error.
    if (frame.value(QLatin1String("ok")) == QJsonValue(true)) {
        reply.json(200, frame.value(QLatin1String("result")));
        return;
    }
    // Anything but an object becomes an empty one here. An error of {"voda": "not_found"} gives
    // 404 with "not_found" as its message too; no error at all gives the code "internal".
    const QJsonObject error = frame.value(QLatin1String("error")).toObject();
    const QJsonValue voda = error.value(QLatin1String("voda"));
    const QString code = voda.isString() ? voda.toString() : QStringLiteral("internal");
    const QJsonValue message = error.value(QLatin1String("message"));
    reply.json(status(code), QJsonObject{{QStringLiteral("error"), code},
                                         {QStringLiteral("message"),
                                          message.isString() ? message.toString() : code}});
}
