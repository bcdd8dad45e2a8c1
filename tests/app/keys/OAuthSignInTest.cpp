/*
 * Checks which address counts as the sign-in callback, how each navigation is judged, and how a
 * whole sign-in ends. The fixture builds an OAuthSignIn whose outcome function appends to a list.
 * The tests then navigate or close it and compare that list with the requests the fake server saw.
 * An outcome is true or false after a callback, and nullopt after closing.
 */
#include "app/keys/OAuthSignIn.h"
#include "tests/app/keys/KeysFixture.h"

namespace OAuthSignInTestLocal {

TEST(SignInCallbackPrefixTest, IsHttpsOnTheServersLowerCasedHostAndPort)
{
    EXPECT_EQ(signInCallbackPrefix(Origin(u"https://Vudi.Example:8443"_s)),
              u"https://vudi.example:8443/api/mcps/oauth/callback?"_s);
    EXPECT_EQ(signInCallbackPrefix(Origin(u"https://vudi.example"_s)),
              u"https://vudi.example/api/mcps/oauth/callback?"_s);
    // A host outside ASCII must come out in its punycode form, so bücher.de becomes
    // xn--bcher-kva.de.
    EXPECT_EQ(signInCallbackPrefix(Origin(u"https://b\u00fccher.de"_s)),
              u"https://xn--bcher-kva.de/api/mcps/oauth/callback?"_s);
}

TEST(SignInCoordinatorTest, DecidesEveryNavigationByTheRule)
{
    const QString prefix = u"https://vudi.example/api/mcps/oauth/callback?"_s;
    // The callback path without a question mark does not start with the prefix, so it is allowed
    // like other https pages.
    const struct
    {
        const char* url;
        SignInNavigation decision;
    } cases[] = {
        {"", SignInNavigation::cancel},
        {"https://auth.test/authorize", SignInNavigation::allow},
        {"HTTPS://auth.test/next", SignInNavigation::allow},
        {"about:blank", SignInNavigation::allow},
        {"http://auth.test/authorize", SignInNavigation::cancel},
        {"javascript:alert(1)", SignInNavigation::cancel},
        {"data:text/html,hi", SignInNavigation::cancel},
        {"myapp://callback", SignInNavigation::cancel},
        {"https://vudi.example/api/mcps/oauth/callback", SignInNavigation::allow},
        {"https://vudi.example/api/mcps/oauth/callback?code=1&state=s", SignInNavigation::replay},
        {"https://vudi.example/api/mcps/oauth/callback?code=2&state=s", SignInNavigation::cancel},
    };
    // One coordinator judges all rows, so their order matters: code=1 takes the single replay, and
    // code=2 is cancelled although it matches the prefix too.
    SignInCoordinator coordinator(prefix);
    for (const auto& entry : cases)
        EXPECT_EQ(coordinator.decide(QUrl(QString::fromLatin1(entry.url))), entry.decision)
            << entry.url;
}

class OAuthSignInTest : public KeysFixture
{
protected:
    QUrl callback(const QString& query) const
    {
        return vudi.url(QString(u"/api/mcps/oauth/callback?"_s + query));
    }

    std::unique_ptr<OAuthSignIn> signIn()
    {
        return std::make_unique<OAuthSignIn>(
            api, QUrl(u"https://auth.test/authorize"_s),
            [this](std::optional<bool> outcome) { outcomes.append(outcome); });
    }

    // A list rather than a single value, so that a second report would show.
    QList<std::optional<bool>> outcomes;
};

TEST_F(OAuthSignInTest, TheFirstCallbackIsReplayedOnceAndReportsTheServersVerdict)
{
    const struct
    {
        const char* name;
        QString query;
        FakeReply reply;
        bool signedIn;
    } cases[] = {
        {"connected", u"code=1&state=s"_s,
         FakeReply::json(302, QByteArray()).withHeader("Location", "/settings?mcp=connected"),
         true},
        {"refused by the server", u"code=1&state=s"_s,
         FakeReply::json(302, QByteArray()).withHeader("Location", "/settings?mcp=error"), false},
        {"no state", u"code=1"_s,
         FakeReply::json(302, QByteArray()).withHeader("Location", "/settings?mcp=connected"),
         false},
    };
    for (const auto& entry : cases) {
        vudi.on("GET", u"/api/mcps/oauth/callback", entry.reply);
        outcomes.clear();
        // The server's request log carries over from row to row, so only the growth since this
        // point counts.
        const qsizetype before = vudi.requestsTo(u"/api/mcps/oauth/callback").size();
        const auto sheet = signIn();
        EXPECT_FALSE(sheet->navigate(callback(entry.query)));
        EXPECT_FALSE(sheet->navigate(callback(entry.query)));
        ASSERT_TRUE(waitUntil([&] { return !outcomes.isEmpty(); })) << entry.name;
        // Gives a wrong second report time to arrive before the list is compared.
        settle();
        EXPECT_EQ(outcomes, QList<std::optional<bool>>{entry.signedIn}) << entry.name;
        // An upper bound, because the row without a state is only required to end in false,
        // whether or not a request was sent.
        EXPECT_LE(vudi.requestsTo(u"/api/mcps/oauth/callback").size(), before + 1);
    }
}

TEST_F(OAuthSignInTest, ClosingReportsNothing)
{
    const auto sheet = signIn();
    sheet->close();
    // Closing does call the outcome function, once and with nullopt, before close() returns.
    EXPECT_EQ(outcomes, QList<std::optional<bool>>{std::nullopt});
    EXPECT_TRUE(vudi.requests().isEmpty());
}

} // namespace OAuthSignInTestLocal
