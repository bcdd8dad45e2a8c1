/*
 * Checks the cookie and URL that webSession derives from a VudiAPI's origin and cookie text.
 * Unsuitable text must end in a VudiError, and accepted text must reach the cookie byte for byte.
 */
#include "client/api/WebSession.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"

#include <gmock/gmock.h>

namespace {

WebSession sessionFor(const QString& cookie)
{
    const VudiAPI api(Origin(QStringLiteral("https://Vudi.Example:8443")), cookie);
    return webSession(api);
}

TEST(WebSession, RefusesACookieThatIsNotPlainCookieText)
{
    // These cover empty text, white space, the separators ; and , a UTF-8 letter outside ASCII,
    // and control characters up to 0x7f.
    const char* const refused[] = {"",          "a b",     "a;b",        "a,b", "caf\xc3\xa9",
                                   "tab\there", "del\x7f", "line\nbreak"};
    for (const char* cookie : refused) {
        SCOPED_TRACE(cookie);
        try {
            sessionFor(QString::fromUtf8(cookie));
            ADD_FAILURE() << "accepted";
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("Sign in again to open this page."));
            EXPECT_EQ(error.status(), 0);
        }
    }
}

TEST(WebSession, IsAStrictSecureHttpOnlyCookieOfTheOriginHostAlone)
{
    // A quote, a backslash and an equals sign are allowed, and must come back neither escaped nor
    // split.
    for (const char* cookie : {"abc.DEF-123_~", "with\"quote", "back\\slash", "a=b"}) {
        SCOPED_TRACE(cookie);
        const WebSession session = sessionFor(QString::fromUtf8(cookie));
        EXPECT_EQ(session.cookie.name(), "vc_session");
        EXPECT_EQ(session.cookie.value(), QByteArray(cookie));
        EXPECT_EQ(session.cookie.path(), QStringLiteral("/"));
        EXPECT_TRUE(session.cookie.isSecure());
        EXPECT_TRUE(session.cookie.isHttpOnly());
        EXPECT_EQ(session.cookie.sameSitePolicy(), QNetworkCookie::SameSite::Strict);
        EXPECT_TRUE(session.cookie.isSessionCookie());
        // No domain: a cookie store given the origin keeps it off every subdomain.
        EXPECT_EQ(session.cookie.domain(), QString());
        EXPECT_EQ(session.url, QUrl(QStringLiteral("https://vudi.example:8443")));
    }
}

} // namespace
