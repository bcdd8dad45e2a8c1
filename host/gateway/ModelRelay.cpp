/*
 * Turns an agent's chat request into a POST to Vudi and sees it through to one answer. start()
 * launches the relay() coroutine, which gets a token, has upstream() write the request text and
 * hands it with a connection to a StreamRelay. Answers below 400 go straight from there to the
 * agent; errors come back here and are answered as JSON. The inner loop replaces a connection that
 * took nothing, the outer one repeats after a refused token. Every wait is followed by a check for
 * closing before members are used again.
 */
#include "host/gateway/ModelRelay.h"

#include "client/api/TransportError.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"
#include "host/gateway/LoopbackReply.h"
#include "host/gateway/StreamRelay.h"
#include "host/gateway/VudiConnections.h"
#include "host/link/VudiLink.h"

#include <QJsonDocument>
#include <QPointer>

namespace {

// Above this much validity the current token serves the call, as for every device call.
constexpr std::chrono::milliseconds tokenMargin{60'000};

QString modelPath()
{
    return QStringLiteral("/api/voda/device/v1/chat/completions");
}

// HostError and TransportError carry a message of their own, so they are tried first; for other
// exceptions what() is read as UTF-8.
QString describe(const std::exception& error)
{
    if (const auto* host = dynamic_cast<const HostError*>(&error))
        return host->message();
    if (const auto* transport = dynamic_cast<const TransportError*>(&error))
        return transport->message();
    return QString::fromUtf8(error.what());
}

// The code goes in twice, as "type" and as "voda", so a reader of either key finds it.
QJsonObject modelError(const QString& message, const QString& code)
{
    return {{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                  {QStringLiteral("type"), code},
                                                  {QStringLiteral("voda"), code}}}};
}

QJsonObject signInUnavailable(const std::exception& error)
{
    return modelError(QStringLiteral("Velquarin sign-in is unavailable: ") + describe(error),
                      QStringLiteral("vudi_unavailable"));
}

QJsonObject unreachable(const QString& description)
{
    return modelError(QStringLiteral("Velquarin is unreachable: ") + description,
                      QStringLiteral("vudi_unavailable"));
}

// Vudi's own error answer, in the form the agent's model client reads.
QJsonObject refused(int status, const QByteArray& body)
{
    // A body that is not a JSON object gives an empty object here, and both fallbacks apply: a 500
    // with an HTML page becomes "Velquarin answered 500." with the code "model_unavailable".
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue code = answer.value(QLatin1String("error"));
    const QJsonValue message = answer.value(QLatin1String("message"));
    return modelError(message.isString() ? message.toString()
                                         : QStringLiteral("Velquarin answered %1.").arg(status),
                      code.isString() ? code.toString() : QStringLiteral("model_unavailable"));
}

QString unwritable()
{
    return QStringLiteral("The request cannot be written.");
}

// The authority as the Host header writes it: the port only when it is not the scheme's own.
QByteArray hostHeader(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, and its colons would run into the port: "::1" with
    // port 8443 becomes "[::1]:8443".
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    const int usual = url.scheme() == QLatin1String("https") ? 443 : 80;
    // port() is -1 when the URL names none. An https URL with port 443 gives the bare host, with
    // 8443 it gives host:8443.
    return port < 0 || port == usual ? host : host + ':' + QByteArray::number(port);
}

// A value that ends no line and hides nothing: it cannot add a header or a request of its own.
bool fitsHeader(const QByteArray& value)
{
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool refusedToken(int status, const QByteArray& body)
{
    // Both conditions must hold, so a 401 for another reason goes to the agent without a token
    // refresh.
    return status == 401 && QString::fromUtf8(body).contains(QLatin1String("invalid_device_token"));
}

} // namespace

ModelRelay::ModelRelay(VudiLink& link, Clock& clock, QObject* parent)
    : QObject(parent), m_link(link),
      m_connections(new VudiConnections(link.origin(), link.tls(), clock, this))
{}

ModelRelay::~ModelRelay()
{
    // Runs the hooks of transfers in flight, which abort them. The connection pool is a child
    // object and goes right after, so a resumed relay must not reach for it.
    m_closing.cancel();
}

bool ModelRelay::streams(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() &&
           document.object().value(QLatin1String("stream")) == QJsonValue(true);
}

void ModelRelay::start(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply,
                       QString chatId, qint64 generation)
{
    // The coroutine owns its arguments by value, since it outlives this call.
    runDetached(relay(std::move(request), std::move(reply), std::move(chatId), generation),
                QStringLiteral("a model relay"));
}

std::optional<QByteArray> ModelRelay::upstream(const QString& token, bool stream,
                                               const QString& chatId, qint64 generation,
                                               const QByteArray& body) const
{
    const QUrl url = m_link.url(modelPath());
    // Leaves the path and the query, which is the form a request line takes.
    const QByteArray target =
        url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const QList<std::pair<QByteArray, QByteArray>> headers = {
        {"Host", hostHeader(url)},
        {"Authorization", "Bearer " + token.toUtf8()},
        {"Content-Type", "application/json"},
        {"Accept", stream ? "text/event-stream" : "application/json"},
        {"X-Velquarin-Chat", chatId.toUtf8()},
        {"X-Velquarin-Generation", QByteArray::number(generation)},
        // The agent reads the body as Vudi sends it: nothing here would decompress it.
        {"Accept-Encoding", "identity"},
        {"Content-Length", QByteArray::number(body.size())}};
    QByteArray text = "POST " + target + " HTTP/1.1\r\n";
    // The token and the chat id come from outside this function; a line break in either would
    // start a header of its own, so the whole request is given up instead.
    for (const auto& [name, value] : headers) {
        if (!fitsHeader(value))
            return std::nullopt;
        text += name + ": " + value + "\r\n";
    }
    // The empty line ends the head. The body follows byte for byte, matching the Content-Length
    // counted above.
    return text + "\r\n" + body;
}

QCoro::Task<void> ModelRelay::relay(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply,
                                    QString chatId, qint64 generation)
{
    // A local copy, because after a wait the ModelRelay itself may be gone and m_closing with it.
    const Cancellation closing = m_closing;
    const bool stream = streams(request.body);
    for (bool retried = false;; retried = true) {
        QString token;
        try {
            token = co_await m_link.access(tokenMargin);
        } catch (const Cancelled&) {
            throw;
        } catch (const std::exception& error) {
            reply->json(503, signInUnavailable(error));
            co_return;
        }
        closing.check();

        // Whatever method the agent used, the model endpoint takes a POST.
        const std::optional<QByteArray> outgoing =
            upstream(token, stream, chatId, generation, request.body);
        if (!outgoing) {
            reply->json(502, unreachable(unwritable()));
            co_return;
        }
        LaterPtr<StreamRelay> transfer;
        for (bool replaced = false;; replaced = true) {
            transfer.reset(
                new StreamRelay(m_connections->open(), *outgoing, reply, transferTimeout));
            // The hook may run when the transfer is already deleted; the guarded pointer is null
            // then. The hook itself lasts for one round of this loop.
            const QPointer<StreamRelay> watched(transfer.get());
            const CancelHook onClose = closing.onCancel([watched] {
                if (watched)
                    watched->abort();
            });
            transfer->start();
            Wakeup& finished = transfer->finished();
            co_await finished.wait();
            closing.check();
            // A connection that failed before any of the request went out is replaced once.
            if (transfer->sent() || transfer->status() != 0 || replaced)
                break;
        }
        // 0 means that no final head was read, so the agent has received nothing yet and can still
        // get a JSON error.
        const int status = transfer->status();
        // Done before the status is judged, so that a retry after a refused token can already find
        // this connection in the pool.
        if (transfer->reusable())
            m_connections->keep(transfer->takeConnection(), transfer->keepAlive());

        if (status >= 400) {
            // A retry is possible because StreamRelay holds back the body of an error and sends
            // the agent no head for it. With retried set, a second refusal is reported like other
            // errors.
            if (!retried && refusedToken(status, transfer->errorBody())) {
                try {
                    co_await m_link.refresh(token);
                } catch (const Cancelled&) {
                    throw;
                } catch (const std::exception&) {
                    // The next attempt asks for a token again and reports from there.
                }
                closing.check();
                continue;
            }
            reply->json(status, refused(status, transfer->errorBody()));
        } else if (status != 0) {
            // The end of the body is the end of the connection: the head had no length.
            reply->close();
        } else {
            reply->json(502, unreachable(transfer->error()));
        }
        co_return;
    }
}
