#include "client/actions/FinishMcpOAuth.h"

#include "client/api/TransportError.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/async/Cancelled.h"
#include "client/async/DeleteLater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <qcoronetworkreply.h>

QString mcpOAuthCallbackPath()
{
    return QStringLiteral("/api/mcps/oauth/callback");
}

// The texts live out here, not in the coroutine (see CONTRIBUTING.md).
namespace {

const QString callbackPath = mcpOAuthCallbackPath();

VudiError unexpectedAddress()
{
    return VudiError(QStringLiteral("Unexpected sign-in address."));
}

bool onServer(const QUrl& url, const QUrl& origin)
{
    return url.scheme().toLower() == QLatin1String("https") &&
           url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
           url.port(443) == origin.port(443) && url.userName().isEmpty() &&
           url.password().isEmpty();
}

bool hasState(const QString& query)
{
    const QStringList items = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    return std::any_of(items.begin(), items.end(), [](const QString& item) {
        return item.startsWith(QLatin1String("state="));
    });
}

// The server's callback with the query exactly as the authorisation server sent it, with the
// client's time-out, TLS settings and session cookie.
QNetworkRequest callbackRequest(const VudiAPI& api, const QUrl& callback)
{
    const QString query = callback.query(QUrl::FullyEncoded);
    if (!onServer(callback, api.origin().url()) ||
        callback.path(QUrl::FullyEncoded) != callbackPath || !callback.hasQuery() ||
        !hasState(query))
        throw unexpectedAddress();

    QNetworkRequest request = api.request(callbackPath);
    QUrl target = request.url();
    target.setQuery(query, QUrl::StrictMode);
    if (!target.isValid() || target.host() != api.origin().url().host())
        throw unexpectedAddress();
    request.setUrl(target);
    return request;
}

QString timedOut()
{
    return QStringLiteral("The request timed out.");
}

// Qt's error texts can quote the address, which here holds the sign-in code.
QString safeError(const QNetworkReply& reply)
{
    const QString text = reply.errorString();
    if (text.contains(reply.request().url().query(QUrl::FullyEncoded)) ||
        text.contains(reply.request().url().query(QUrl::FullyDecoded)))
        return QStringLiteral("The server could not be reached.");
    return text;
}

bool reportsConnected(const QNetworkReply& reply)
{
    return reply.rawHeader("Location").contains("mcp=connected");
}

} // namespace

QCoro::Task<bool> finishMcpOAuth(VudiAPI& api, QUrl callback, Cancellation cancellation)
{
    const QNetworkRequest request = callbackRequest(api, callback);
    cancellation.check();

    // The client's own replies end at its first 3xx as errors, so this one request has its own
    // manager with the client's rules: no redirects followed, no cookie jar, no cache.
    LaterPtr<QNetworkAccessManager> network(new QNetworkAccessManager);
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network->setCookieJar(nullptr);
    network->setCache(nullptr);

    LaterPtr<QNetworkReply> reply(network->get(request));
    bool cancelled = false;
    const CancelHook hook = cancellation.onCancel([&] {
        cancelled = true;
        reply->abort();
    });
    const QMetaObject::Connection closing =
        QObject::connect(&api, &QObject::destroyed, reply.get(), [&] {
            cancelled = true;
            reply->abort();
        });

    co_await reply.get();
    QObject::disconnect(closing);

    if (cancelled)
        throw Cancelled();
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw TransportError(timedOut(), QNetworkReply::TimeoutError);
    if (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)
        throw TransportError::of(error, safeError(*reply));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw VudiError(QLatin1String("No HTTP response."));
    const int code = status.toInt();
    co_return code >= 300 && code <= 399 && reportsConnected(*reply);
}
