/*
 * Keeps the access token usable and sends the requests that carry it. device() and
 * channelRequest() compare the remaining validity with their margin and go to refresh() when it is
 * too short; access() does the same with a margin from its caller. refresh() lets one renew() run
 * at a time and hands its token or its error to everyone waiting. renew() trades the refresh token
 * for a new pair, which take() stores in m_state.
 */
#include "host/link/VudiLink.h"

#include "client/async/Clock.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"

// The refresh in flight, shared by everyone who found the token stale meanwhile.
struct VudiLink::Refresh
{
    bool finished = false;
    QString token;
    std::exception_ptr error;
    QList<std::shared_ptr<Wakeup>> waiters;
};

namespace {

// Above this much validity a token serves calls, renames and the model relay.
constexpr std::chrono::milliseconds callMargin = std::chrono::seconds(60);
// The channel holds its token longer, so it asks for more.
constexpr std::chrono::milliseconds channelMargin = std::chrono::seconds(180);

QString post()
{
    return QStringLiteral("POST");
}

QString refreshPath()
{
    return QStringLiteral("/api/voda/device/refresh");
}

QString connectPath()
{
    return QStringLiteral("/api/voda/connect");
}

QString get()
{
    return QStringLiteral("GET");
}

QJsonObject refreshBody(const QString& refreshToken)
{
    return {{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
            {QStringLiteral("refresh_token"), refreshToken}};
}

bool invalidToken(const HostError& error)
{
    return error.code() == QLatin1String("invalid_device_token");
}

} // namespace

VudiLink::Headers VudiLink::bearer(const QString& token)
{
    return {{QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8()}};
}

// Negative once the token has expired. An invalid expiry gives 0, which fails every margin here
// and so leads to a refresh.
std::chrono::milliseconds VudiLink::remaining() const
{
    // The expiry was reckoned on this computer's clock, so Vudi's skew plays no part here.
    return std::chrono::milliseconds(m_clock.wallTime().msecsTo(m_state.accessExpiresAt));
}

QCoro::Task<QString> VudiLink::access(std::chrono::milliseconds minimum)
{
    if (remaining() > minimum)
        co_return QString(m_state.accessToken);
    co_return co_await refresh(m_state.accessToken);
}

QCoro::Task<QString> VudiLink::refresh(QString stale)
{
    // `stale` is the token the caller found wanting. If the state already holds another one with
    // over 60 s left, someone else has refreshed and no request is needed.
    if (m_state.accessToken != stale && remaining() > callMargin)
        co_return QString(m_state.accessToken);
    if (m_refreshing) {
        const std::shared_ptr<Refresh> running = m_refreshing;
        if (!running->finished) {
            const auto wake = std::make_shared<Wakeup>();
            running->waiters.append(wake);
            co_await wake->wait();
        }
        // The waiter reads the outcome from the shared record, not from m_state, so it touches no
        // member after waking.
        if (running->error)
            std::rethrow_exception(running->error);
        co_return QString(running->token);
    }

    // Copied now, so that the check after the wait does not have to read a member of a link that
    // may have closed.
    const Cancellation closing = m_closing;
    const auto shared = std::make_shared<Refresh>();
    // Set before the first wait, so every later caller joins this one.
    m_refreshing = shared;
    try {
        shared->token = co_await renew();
    } catch (...) {
        shared->error = std::current_exception();
    }
    // Token or error and this flag are set before the waiters are fired, because a waiter reads
    // the outcome without checking again.
    shared->finished = true;
    if (!closing.isCancelled())
        m_refreshing.reset();
    // The list is moved out first, so nothing that a woken waiter does can alter it during the
    // loop.
    for (const std::shared_ptr<Wakeup>& waiter : std::exchange(shared->waiters, {}))
        waiter->fire();
    if (shared->error)
        std::rethrow_exception(shared->error);
    co_return QString(shared->token);
}

QCoro::Task<QString> VudiLink::renew()
{
    const QString refreshToken = m_state.refreshToken;
    const Headers headers = signedHeaders(post(), refreshPath(), refreshToken);
    const std::optional<QJsonObject> body = refreshBody(refreshToken);
    const QJsonObject answer = co_await call(post(), refreshPath(), body, headers);
    co_await take(answer);
    // take() has thrown if the answer lacked a token, so this is the new one.
    co_return QString(m_state.accessToken);
}

QCoro::Task<QJsonObject> VudiLink::device(QString method, QString path,
                                          std::optional<QJsonObject> body)
{
    QString token = m_state.accessToken;
    // A token with 45 s left is replaced before the call; one with 61 s left is sent as it is.
    if (remaining() <= callMargin)
        token = co_await refresh(token);
    const Headers first = bearer(token);
    try {
        co_return co_await call(method, path, body, first);
    } catch (const HostError& error) {
        if (!invalidToken(error))
            throw;
    }
    // Reached only when Vudi rejected the token. Passing it as stale forces a renewal despite its
    // remaining validity, unless another caller has replaced it already. The second call is not
    // retried, so a second rejection reaches the caller.
    const QString renewed = co_await refresh(token);
    const Headers second = bearer(renewed);
    co_return co_await call(method, path, body, second);
}

QCoro::Task<QNetworkRequest> VudiLink::channelRequest()
{
    QString token = m_state.accessToken;
    if (remaining() <= channelMargin)
        token = co_await refresh(token);
    QNetworkRequest request(url(connectPath(), true));
    request.setTransferTimeout(60'000);
    request.setRawHeader(QByteArray("Authorization"), "Bearer " + token.toUtf8());
    // Signed only after a possible refresh, since the signature call takes the token that is sent.
    const Headers headers = signedHeaders(get(), connectPath(), token);
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key(), header.value());
    co_return request;
}
