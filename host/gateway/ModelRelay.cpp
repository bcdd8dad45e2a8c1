#include "host/gateway/ModelRelay.h"

#include "client/api/TransportError.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"
#include "client/async/TaskSlot.h"
#include "client/async/Wakeup.h"
#include "host/HostError.h"
#include "host/gateway/LoopbackReply.h"
#include "host/gateway/StreamRelay.h"
#include "host/link/VudiLink.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <qcoronetworkreply.h>

namespace {

// Above this much validity the current token serves the call, as for every device call.
constexpr std::chrono::milliseconds tokenMargin{60'000};

QString modelPath()
{
    return QStringLiteral("/api/voda/device/v1/chat/completions");
}

QString describe(const std::exception& error)
{
    if (const auto* host = dynamic_cast<const HostError*>(&error))
        return host->message();
    if (const auto* transport = dynamic_cast<const TransportError*>(&error))
        return transport->message();
    return QString::fromUtf8(error.what());
}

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
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const QJsonValue code = answer.value(QLatin1String("error"));
    const QJsonValue message = answer.value(QLatin1String("message"));
    return modelError(message.isString() ? message.toString()
                                         : QStringLiteral("Velquarin answered %1.").arg(status),
                      code.isString() ? code.toString() : QStringLiteral("model_unavailable"));
}

bool refusedToken(int status, const QByteArray& body)
{
    return status == 401 && QString::fromUtf8(body).contains(QLatin1String("invalid_device_token"));
}

} // namespace

ModelRelay::ModelRelay(VudiLink& link, QObject* parent)
    : QObject(parent), m_link(link), m_network(new QNetworkAccessManager(this))
{
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCache(nullptr);
}

ModelRelay::~ModelRelay()
{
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
    runDetached(relay(std::move(request), std::move(reply), std::move(chatId), generation),
                QStringLiteral("a model relay"));
}

QNetworkRequest ModelRelay::upstream(const QString& token, bool stream, const QString& chatId,
                                     qint64 generation) const
{
    QNetworkRequest request(m_link.url(modelPath()));
    request.setSslConfiguration(m_link.tls());
    request.setTransferTimeout(int(transferTimeout.count()));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader(QByteArrayLiteral("Authorization"), "Bearer " + token.toUtf8());
    request.setRawHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), stream
                                                          ? QByteArrayLiteral("text/event-stream")
                                                          : QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("X-Velquarin-Chat"), chatId.toUtf8());
    request.setRawHeader(QByteArrayLiteral("X-Velquarin-Generation"),
                         QByteArray::number(generation));
    return request;
}

QCoro::Task<void> ModelRelay::relay(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply,
                                    QString chatId, qint64 generation)
{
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
        LaterPtr<QNetworkReply> answer(
            m_network->post(upstream(token, stream, chatId, generation), request.body));
        LaterPtr<StreamRelay> transfer(new StreamRelay(answer.get(), reply));
        const QPointer<QNetworkReply> watched(answer.get());
        const CancelHook onClose = closing.onCancel([watched] {
            if (watched)
                watched->abort();
        });
        co_await answer.get();
        closing.check();
        transfer->finish();

        const int status = transfer->status();
        if (status >= 400) {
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
            if (transfer->holdsUnsent()) {
                Wakeup& emptied = transfer->emptied();
                const CancelHook onCloseWhileSending =
                    closing.onCancel([&emptied] { emptied.fire(); });
                co_await emptied.wait();
                closing.check();
            }
            // The end of the body is the end of the connection: the head had no length.
            reply->close();
        } else {
            reply->json(502, unreachable(answer->errorString()));
        }
        co_return;
    }
}
