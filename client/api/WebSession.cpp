/*
 * Builds the browser cookie for the server's pages from the API client's session text, and throws
 * the same refusal at each check that fails. The text is checked byte by byte before it goes into
 * a Set-Cookie line, and Qt's reading of that line is then compared with what was meant.
 */
#include "client/api/WebSession.h"

#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"

#include <algorithm>

namespace {

bool isCookieByte(char byte)
{
    return byte >= 0x21 && byte <= 0x7E && byte != ',' && byte != ';';
}

} // namespace

WebSession webSession(const VudiAPI& api)
{
    const VudiError refusal(QStringLiteral("Sign in again to open this page."));
    const QByteArray value = api.cookie().toUtf8();
    // A ";" would end the value and start an attribute of its own, so such bytes are turned away
    // before the line is put together.
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isCookieByte))
        throw refusal;

    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(
        "vc_session=" + value + "; Path=/; Secure; HttpOnly; SameSite=Strict");
    if (parsed.isEmpty())
        throw refusal;
    const QNetworkCookie& cookie = parsed.first();
    // No domain: the cookie is the origin host's alone.
    if (cookie.name() != "vc_session" || cookie.value() != value || !cookie.domain().isEmpty() ||
        !cookie.isSecure() || !cookie.isHttpOnly() ||
        cookie.sameSitePolicy() != QNetworkCookie::SameSite::Strict)
        throw refusal;
    return WebSession{cookie, api.origin().url()};
}
