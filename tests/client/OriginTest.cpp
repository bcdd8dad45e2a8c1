/*
 * Checks the address rules that requests depend on: normalising a typed server address, building
 * endpoint URLs, reading a reset token from a link and accepting an identifier as one path
 * segment. Refusals are thrown as VudiError, so refusalOf turns an attempt into the message it
 * produced, and the tables compare messages. The accepted cases compare complete texts or encoded
 * URLs.
 */
#include "client/api/Origin.h"
#include "client/api/PathSegment.h"
#include "client/api/VudiError.h"

#include <gmock/gmock.h>

namespace {

const QString addressRefusal =
    QStringLiteral("Enter the HTTPS address of your Velquarin server without a path.");

// Runs the attempt and returns the refusal's message. It also requires status 0 and an empty code,
// which sets these local refusals apart from errors carrying a server status. An exception of
// another type isn't caught here and fails the test.
QString refusalOf(const std::function<void()>& attempt)
{
    try {
        attempt();
    } catch (const VudiError& error) {
        EXPECT_EQ(error.status(), 0);
        EXPECT_TRUE(error.code().isEmpty());
        return error.message();
    }
    // No expected message equals this marker, so input that is wrongly accepted shows up as a
    // plain mismatch.
    return QStringLiteral("<accepted>");
}

// Surrounding whitespace and the final slash go, and scheme and host become lower case. A typed
// port stays in the text, even 443.
TEST(Origin, KeepsOnlySchemeLowerCaseHostAndPort)
{
    const struct
    {
        const char* typed;
        const char* url;
    } cases[] = {
        {"  HTTPS://Vudi.Example.COM/ \n", "https://vudi.example.com"},
        {"https://vudi.example.com:8443", "https://vudi.example.com:8443"},
        {"https://127.0.0.1:443/", "https://127.0.0.1:443"},
        {"https://[::1]:9000", "https://[::1]:9000"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(Origin(QString::fromUtf8(row.typed)).text(), QString::fromUtf8(row.url))
            << row.typed;
    // Equality follows the normalised form, so case and a trailing slash make no difference.
    EXPECT_EQ(Origin(QStringLiteral("https://A.example")),
              Origin(QStringLiteral("https://a.example/")));
}

TEST(Origin, RefusesAnythingButABareHttpsAddress)
{
    // Empty parts count too: a bare question mark, or an @ with no user before it, is refused just
    // like a filled one.
    for (const char* typed :
         {"", "vudi.example.com", "http://vudi.example.com", "ws://vudi.example.com",
          "https://vudi.example.com/app", "https://vudi.example.com?",
          "https://vudi.example.com?a=1", "https://vudi.example.com#top",
          "https://user@vudi.example.com", "https://user:pw@vudi.example.com",
          "https://@vudi.example.com", "https:///path", "https://", "https://exa mple.com"})
        EXPECT_EQ(refusalOf([&] { Origin(QString::fromUtf8(typed)); }), addressRefusal) << typed;
}

TEST(Origin, EndpointSortsAndEncodesTheQuery)
{
    const Origin origin(QStringLiteral("https://vudi.example.com:8443"));
    EXPECT_EQ(origin.endpoint(QStringLiteral("/api/chats")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://vudi.example.com:8443/api/chats"));
    // The items are handed over as b, then a, and come out sorted. Reserved characters inside a
    // value are escaped, so "1&2=3" remains one value, and a plus becomes %2B while a space
    // becomes %20.
    const QUrl url = origin.endpoint(QStringLiteral("/api/chats"),
                                     {{QStringLiteral("b"), QStringLiteral("x+y z")},
                                      {QStringLiteral("a"), QStringLiteral("1&2=3")}});
    EXPECT_EQ(url.toEncoded(),
              QByteArray("https://vudi.example.com:8443/api/chats?a=1%262%3D3&b=x%2By%20z"));
    // The third argument switches the scheme to wss and leaves host and port unchanged.
    const QUrl feed = origin.endpoint(QStringLiteral("/api/ws"),
                                      {{QStringLiteral("vodaWatch"), QStringLiteral("1")},
                                       {QStringLiteral("include"), QStringLiteral("device")}},
                                      true);
    EXPECT_EQ(feed.toEncoded(),
              QByteArray("wss://vudi.example.com:8443/api/ws?include=device&vodaWatch=1"));
    EXPECT_EQ(origin.endpoint(QStringLiteral("/api/files/a b")).toEncoded(),
              QByteArray("https://vudi.example.com:8443/api/files/a%20b"));
}

TEST(Origin, EndpointRefusesPathsOutsideTheApi)
{
    const Origin origin(QStringLiteral("https://vudi.example.com"));
    // The prefix is case-sensitive and needs its leading slash. Two dots are refused anywhere,
    // even inside a name such as "a..b".
    for (const char* path : {"/auth/login", "api/chats", "/API/chats", "/api/chats/../admin",
                             "/api/..", "/api/a..b", "/api/chats\\x", ""})
        EXPECT_EQ(refusalOf([&] { origin.endpoint(QString::fromUtf8(path)); }),
                  QStringLiteral("Invalid API path."))
            << path;
}

TEST(Origin, ResetTokenComesOnlyFromThisServersLink)
{
    const Origin origin(QStringLiteral("https://vudi.example.com"));
    EXPECT_EQ(
        origin.resetToken(QStringLiteral(" https://VUDI.example.com/reset-password#Ab_9-x \n")),
        QStringLiteral("Ab_9-x"));
    // An explicit 443 matches an origin typed without a port, since that is the HTTPS default.
    EXPECT_EQ(origin.resetToken(QStringLiteral("https://vudi.example.com:443/reset-password#t")),
              QStringLiteral("t"));
    const QString refusal = QStringLiteral("Paste the complete reset link from this server.");
    // One character over the longest accepted token; the last check of this test shows that 128
    // characters pass.
    const QString longToken(129, QLatin1Char('a'));
    // The token must be in the fragment, and an otherwise right link fails if it carries any
    // query, even an empty one. The path must match exactly, including case and the absence of a
    // trailing slash.
    for (const QString& link :
         {QStringLiteral("https://vudi.example.com:8443/reset-password#t"),
          QStringLiteral("https://other.example.com/reset-password#t"),
          QStringLiteral("https://vudi.example.com/reset-password/#t"),
          QStringLiteral("https://vudi.example.com/Reset-Password#t"),
          QStringLiteral("https://vudi.example.com/reset-password?token=t"),
          QStringLiteral("https://vudi.example.com/reset-password?#t"),
          QStringLiteral("http://vudi.example.com/reset-password#t"),
          QStringLiteral("https://me@vudi.example.com/reset-password#t"),
          QStringLiteral("https://vudi.example.com/reset-password#"),
          QStringLiteral("https://vudi.example.com/reset-password"),
          QStringLiteral("https://vudi.example.com/reset-password#a.b"),
          QStringLiteral("https://vudi.example.com/reset-password#") + longToken})
        EXPECT_EQ(refusalOf([&] { origin.resetToken(link); }), refusal) << link.toStdString();
    EXPECT_EQ(origin.resetToken(QStringLiteral("https://vudi.example.com/reset-password#") +
                                longToken.left(128)),
              longToken.left(128));
}

TEST(PathSegment, RefusesAnythingThatIsNotOneSegment)
{
    EXPECT_EQ(pathSegment(QStringLiteral("0b6f7d3e-chat")), QStringLiteral("0b6f7d3e-chat"));
    // The last literal is split because a hex escape takes every hex digit that follows, so
    // "\x7fb" would be read as one escape.
    for (const QString& id :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
          QStringLiteral("a\\b"), QStringLiteral("a?b"), QStringLiteral("a#b"),
          QStringLiteral("a%2Fb"), QStringLiteral("a\nb"),
          QStringLiteral("a\x7f"
                         "b")})
        EXPECT_EQ(refusalOf([&] { pathSegment(id); }),
                  QStringLiteral("This item has no valid identifier."))
            << id.toStdString();
    // A caller can pass its own message, which replaces the default one.
    EXPECT_EQ(
        refusalOf([] { pathSegment(QStringLiteral(".."), QStringLiteral("This chat is gone.")); }),
        QStringLiteral("This chat is gone."));
}

} // namespace
