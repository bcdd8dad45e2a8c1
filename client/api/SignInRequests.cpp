/*
 * Signs a person in or registers an account over a POST with a JSON body. The two public functions
 * differ in the last path part and the fields they send; authenticate() does the rest. It sends
 * the request, parses the body, picks the session cookie out of the headers, and returns only when
 * both a cookie and a user id are there.
 */
#include "client/api/SignInRequests.h"

#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkCookie>

namespace {

const QString sessionName = QStringLiteral("vc_session");

// RFC 6265 domain matching: a cookie without a Domain attribute belongs to the host itself.
bool belongsTo(const QNetworkCookie& cookie, const QString& host)
{
    QString domain = cookie.domain().toLower();
    if (domain.isEmpty())
        return true;
    if (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    // With the leading dot gone, "example.com" matches itself and "app.example.com", but not
    // "myexample.com", because the suffix must start at a dot.
    const QString name = host.toLower();
    if (name == domain)
        return true;
    return !domain.isEmpty() && name.endsWith(QLatin1Char('.') + domain) &&
           QHostAddress(name).isNull();
}

// The first vc_session cookie for the origin, in header order; a later one is never read.
QString sessionCookie(const HttpAnswer& answer, const Origin& origin)
{
    // parseCookies() takes one cookie per line. A comma could not separate them, since Expires
    // dates contain commas.
    const QByteArray header = answer.headerValues("Set-Cookie").join('\n');
    for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(header)) {
        if (QString::fromUtf8(cookie.name()) == sessionName &&
            belongsTo(cookie, origin.url().host()))
            return QString::fromUtf8(cookie.value());
    }
    return {};
}

// The texts and fields are taken by value so that the coroutine owns them while it waits; api is a
// reference and must outlive the task.
QCoro::Task<SignInAnswer> authenticate(VudiAPI& api, QString kind, QJsonObject fields,
                                       Cancellation cancellation)
{
    QNetworkRequest request = api.request(QStringLiteral("/api/auth/") + kind);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const HttpAnswer answer =
        co_await api.perform(std::move(request), "POST",
                             QJsonDocument(fields).toJson(QJsonDocument::Compact), cancellation);

    const Record record = Record::fromAnswer(answer.body);

    const VudiError noSession(QStringLiteral("The server did not issue a sign-in session."));
    const QString cookie = sessionCookie(answer, api.origin());
    // A matching cookie with an empty value ends the search in sessionCookie() and is refused here
    // like a missing one.
    if (cookie.isEmpty() || record.object(QStringLiteral("user")).id().isEmpty())
        throw noSession;
    co_return SignInAnswer{record, cookie};
}

} // namespace

QCoro::Task<SignInAnswer> login(VudiAPI& api, QString email, QString password,
                                Cancellation cancellation)
{
    return authenticate(api, QStringLiteral("login"),
                        {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}},
                        std::move(cancellation));
}

QCoro::Task<SignInAnswer> registerAccount(VudiAPI& api, QString name, QString email,
                                          QString password, Cancellation cancellation)
{
    return authenticate(api, QStringLiteral("register"),
                        {{QStringLiteral("email"), email},
                         {QStringLiteral("name"), name},
                         {QStringLiteral("password"), password}},
                        std::move(cancellation));
}
