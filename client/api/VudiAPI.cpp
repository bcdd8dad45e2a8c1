/*
 * Sends HTTP requests for one origin and opens its live-feed socket. call() parses what fetch()
 * returns, fetch() combines request() with perform(), and perform() does the network exchange.
 * Replies and sockets are kept in two collections so that close() can abort them, and m_closed
 * turns away later work. In perform(), cancellation, the deadline and the size limit each set a
 * flag and abort the reply; once it has finished, the order of the checks decides which exception
 * the caller sees.
 */
#include "client/api/VudiAPI.h"

#include "client/Logging.h"
#include "client/api/AnswerTooLarge.h"
#include "client/api/RequestLog.h"
#include "client/api/TransportError.h"
#include "client/api/VudiError.h"
#include "client/api/WebSocketTask.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/async/Wakeup.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebSocket>

namespace {

// The longest message the live feed takes (32 MiB).
constexpr quint64 longestFeedMessage = 33'554'432;

} // namespace

QByteArray HttpAnswer::header(const QByteArray& name) const
{
    const QList<QByteArray> values = headerValues(name);
    // An absent header and one with an empty value look the same to the caller.
    return values.isEmpty() ? QByteArray() : values.first();
}

QList<QByteArray> HttpAnswer::headerValues(const QByteArray& name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers) {
        // Header names ignore case, so "Set-Cookie" also finds a "set-cookie" line.
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

VudiAPI::VudiAPI(Origin origin, QString cookie, SessionConfiguration configuration, Clock& clock)
    : m_origin(std::move(origin)), m_cookie(std::move(cookie)),
      m_configuration(std::move(configuration)), m_clock(clock),
      m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Without this call the manager would use a default in-memory cookie jar.
    m_network->setCookieJar(nullptr);
    m_network->setCache(nullptr);
}

VudiAPI::~VudiAPI()
{
    // Closing here lets the aborts happen while m_running and m_closed, which resumed requests
    // use, still exist.
    close();
}

void VudiAPI::close()
{
    // The flag must be set before the aborts: a resumed request reads it to throw Cancelled, and
    // would otherwise report its aborted reply as a time-out.
    m_closed = true;
    // Aborting resumes the waiting requests, which take themselves out of the set.
    const QSet<QNetworkReply*> running = m_running;
    for (QNetworkReply* reply : running)
        reply->abort();
    const QList<QPointer<QWebSocket>> sockets = m_sockets;
    for (const QPointer<QWebSocket>& socket : sockets) {
        // A socket already destroyed has left a null pointer in the list.
        if (socket)
            socket->abort();
    }
}

QNetworkRequest VudiAPI::request(const QString& path, const QueryItems& query) const
{
    QNetworkRequest request(m_origin.endpoint(path, query));
    request.setTransferTimeout(static_cast<int>(m_configuration.requestTimeout.count()));
    request.setSslConfiguration(configurationOf(m_configuration.tls));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Manual loading keeps the manager from supplying cookies in place of the header set below;
    // manual saving keeps it from storing those of an answer.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    // A client without a session sends no Cookie header at all, rather than one with an empty
    // value.
    if (!m_cookie.isEmpty())
        request.setRawHeader("Cookie", "vc_session=" + m_cookie.toUtf8());
    return request;
}

QCoro::Task<Record> VudiAPI::call(QString path, QString method, std::optional<QJsonObject> body,
                                  QueryItems query, Cancellation cancellation)
{
    QCoro::Task<QByteArray> fetching = fetch(std::move(path), std::move(method), std::move(body),
                                             std::move(query), std::move(cancellation));
    const QByteArray answer = co_await std::move(fetching);
    // An answer without a body, such as a 204, becomes the empty record.
    co_return Record::fromAnswer(answer);
}

QCoro::Task<QByteArray> VudiAPI::fetch(QString path, QString method,
                                       std::optional<QJsonObject> body, QueryItems query,
                                       Cancellation cancellation)
{
    QNetworkRequest built = request(path, query);
    QByteArray payload;
    // No body and an empty object differ: the first sends no payload and no content type, the
    // second sends "{}" as JSON.
    if (body) {
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        built.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    }
    const QByteArray verb = method.toUtf8();
    HttpAnswer answer = co_await perform(std::move(built), verb, std::move(payload), cancellation);
    co_return std::move(answer.body);
}

WebSocketTask VudiAPI::socket()
{
    if (m_closed)
        throw Cancelled();
    QUrl url = m_origin.endpoint(QStringLiteral("/api/ws"), {}, true);
    // The feed is addressed with its two items in this order, not sorted by name.
    url.setQuery(QStringLiteral("vodaWatch=1&include=device"));
    QNetworkRequest request(url);
    // QWebSocket reads no time-out from its request; the task's opening deadline enforces it.
    request.setTransferTimeout(static_cast<int>(m_configuration.requestTimeout.count()));
    if (!m_cookie.isEmpty())
        request.setRawHeader("Cookie", "vc_session=" + m_cookie.toUtf8());

    LaterPtr<QWebSocket> socket(new QWebSocket);
    socket->setSslConfiguration(configurationOf(m_configuration.tls));
    socket->setMaxAllowedIncomingFrameSize(longestFeedMessage);
    socket->setMaxAllowedIncomingMessageSize(longestFeedMessage);
    // Sockets destroyed since the last call are null by now; dropping them keeps the list from
    // growing with each reconnection.
    m_sockets.removeAll(nullptr);
    // The list only observes the socket, which the task comes to own. The pointer must be taken
    // before the move below empties it.
    m_sockets.append(socket.get());
    WebSocketTask task(std::move(socket), std::move(request));
    task.setOpeningDeadline(m_clock, m_configuration.requestTimeout);
    return task;
}

QCoro::Task<HttpAnswer> VudiAPI::perform(QNetworkRequest request, QByteArray method,
                                         QByteArray body, Cancellation cancellation,
                                         std::optional<qint64> answerLimit)
{
    // Both checks come before the request is sent and before the log exists, so a call refused
    // here leaves no trace on the network or in the log.
    if (m_closed)
        throw Cancelled();
    cancellation.check();

    // As a local, the log writes its line on every way out from here on, exceptions included.
    RequestLog log(lcApi(), method, request.url());
    LaterPtr<QNetworkReply> reply(m_network->sendCustomRequest(request, method, body));
    m_running.insert(reply.get());
    bool cancelled = false;
    bool timedOut = false;
    // The callback refers to the flag and the reply in this frame. The hook is declared after
    // them, so it is destroyed first.
    const CancelHook hook = cancellation.onCancel([&] {
        cancelled = true;
        reply->abort();
    });
    LaterPtr<QTimer> deadline;
    if (m_configuration.resourceTimeout) {
        deadline.reset(new QTimer);
        deadline->setSingleShot(true);
        // The reply is the context object, so the connection ends with it.
        QObject::connect(deadline.get(), &QTimer::timeout, reply.get(), [&] {
            timedOut = true;
            reply->abort();
        });
        deadline->start(*m_configuration.resourceTimeout);
    }
    // The buffer holds at most one byte past the limit, so a longer body is never taken in.
    bool overflowed = false;
    QMetaObject::Connection reading;
    if (answerLimit) {
        // The extra byte tells a full body from one too long: with a limit of 100, 100 bytes pass
        // and the 101st triggers the abort.
        reply->setReadBufferSize(*answerLimit + 1);
        reading = QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            if (reply->bytesAvailable() > *answerLimit) {
                overflowed = true;
                reply->abort();
            }
        });
    }

    // A reply aborted right after it was sent can announce its end a second time, later: only
    // the first announcement may resume this coroutine, and nothing the reply announces
    // afterwards reaches this frame.
    auto finished = std::make_shared<Wakeup>();
    const QMetaObject::Connection ending = QObject::connect(
        reply.get(), &QNetworkReply::finished, reply.get(), [finished] { finished->fire(); });
    // A reply that has already finished may not signal again, and waiting for it could then last
    // forever.
    if (!reply->isFinished())
        co_await finished->wait();
    QObject::disconnect(ending);
    QObject::disconnect(reading);

    // This has to come before the throws below, or close() could later abort a reply that no
    // longer exists.
    m_running.remove(reply.get());
    if (deadline)
        deadline->stop();
    // An abort also sets OperationCanceledError, which is read as a time-out further down, so
    // cancellation has to be tested first.
    if (cancelled || m_closed) {
        log.cancelled();
        throw Cancelled();
    }
    if (overflowed) {
        // The status came with the headers, so it is known although the body was cut off. An error
        // status keeps its own exception, only without the body's text.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        log.tooLarge(status);
        if (status >= 200 && status <= 299)
            throw AnswerTooLarge();
        throw VudiError::fromAnswer(status, {});
    }

    // Errors below the proxy range are the connection's own: no (whole) answer came.
    const QNetworkReply::NetworkError error = reply->error();
    // Aborts by the caller, close() and the size limit have been dealt with, so a cancelled
    // operation here is taken as a time-out.
    if (timedOut || error == QNetworkReply::OperationCanceledError ||
        error == QNetworkReply::TimeoutError) {
        log.timedOut();
        throw TransportError(QStringLiteral("The request timed out."), QNetworkReply::TimeoutError);
    }
    // A refused connection has the value 1 and is thrown here. A 404 is reported as 203, above the
    // range, and goes on to the status check so that its body can be read.
    if (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) {
        log.failed(error);
        throw TransportError::of(error, reply->errorString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors from the proxy range upward get this far too; those that brought no status end here.
    if (!status.isValid())
        throw VudiError(QStringLiteral("No HTTP response."));

    HttpAnswer answer;
    answer.status = status.toInt();
    log.answered(answer.status);
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // Redirects are not followed, so a 302 also throws, with its body passed on.
    if (answer.status < 200 || answer.status > 299)
        throw VudiError::fromAnswer(answer.status, answer.body);
    co_return answer;
}
