#pragma once

#include <QNetworkCookie>
#include <QUrl>

class VudiAPI;

// The session cookie as a browser cookie for the server's own pages: path "/", Secure,
// HttpOnly, SameSite=Strict. Its domain is empty, so a web view's cookie store given `url`
// keeps it to the origin's host alone (a domain would also reach every subdomain).
struct WebSession
{
    QNetworkCookie cookie;
    QUrl url;
};

// Sends nothing. A client without a session, or whose cookie is not plain cookie text (bytes
// 0x21 to 0x7E without "," or ";"), throws "Sign in again to open this page.".
WebSession webSession(const VudiAPI& api);
