/*
 * Pins how a sign-in is turned into a text key or JSON and read back, and how saved keys are
 * matched to accounts and clients. A key is origin, account and client joined by line breaks, and
 * reading gives no value when the shape is wrong.
 */
#include "client/stores/SignIn.h"

#include <QJsonDocument>
#include <gmock/gmock.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SignInTestLocal {

namespace {

const SignIn alice{QStringLiteral("https://vudi.example:8443"), QStringLiteral("A-1"),
                   QStringLiteral("C-1")};

TEST(SignInKey, RoundTrips)
{
    EXPECT_EQ(alice.key(), QStringLiteral("https://vudi.example:8443\nA-1\nC-1"));
    EXPECT_EQ(SignIn::fromKey(alice.key()), alice);
}

TEST(SignInKey, NeedsExactlyThreeParts)
{
    // Three empty parts are still three parts, so this reads as an empty sign-in and not as a
    // failure. Only the number of parts counts here.
    EXPECT_EQ(SignIn::fromKey(QStringLiteral("\n\n")), (SignIn{}));
    for (const QString& text :
         {QString(), QStringLiteral("a\nb"), QStringLiteral("a\nb\nc\nd"), QStringLiteral("a b c")})
        EXPECT_EQ(SignIn::fromKey(text), std::nullopt) << text.toStdString();
}

TEST(SignInOpener, PrefersTheActiveSignInAndTrustsASavedOwnerOnlyWithItsClient)
{
    const SignIn bob{QStringLiteral("https://other"), QStringLiteral("B"), QStringLiteral("C-9")};
    const QString saved = alice.key();
    // The active sign-in wins even though the saved key and the client would match each other.
    EXPECT_EQ(SignIn::opener(bob, saved, alice.client), bob);
    EXPECT_EQ(SignIn::opener(std::nullopt, saved, std::nullopt), std::nullopt);
    // The saved key names client C-1, so it is not accepted for C-2, nor without a client in the
    // line above.
    EXPECT_EQ(SignIn::opener(std::nullopt, saved, QStringLiteral("C-2")), std::nullopt);
    EXPECT_EQ(SignIn::opener(std::nullopt, saved, alice.client), alice);
    EXPECT_EQ(SignIn::opener(std::nullopt, QStringLiteral("not a key"), alice.client),
              std::nullopt);
    EXPECT_EQ(SignIn::opener(std::nullopt, std::nullopt, alice.client), std::nullopt);
}

TEST(SignInSameAccount, IgnoresTheClientButNotTheServer)
{
    const QString origin = alice.origin;
    EXPECT_TRUE(alice.sameAccount(alice.key()));
    EXPECT_TRUE(alice.sameAccount(origin + QStringLiteral("\nA-1\nC-2")));
    // An origin and account joined by a space are accepted as well as the three-part key.
    EXPECT_TRUE(alice.sameAccount(origin + QStringLiteral(" A-1")));
    EXPECT_FALSE(alice.sameAccount(QStringLiteral("https://other\nA-1\nC-1")));
    // A-10 begins with A-1, so comparing prefixes would wrongly match. The next rows show that
    // letter case and a trailing space count too.
    EXPECT_FALSE(alice.sameAccount(origin + QStringLiteral("\nA-10\nC-1")));
    EXPECT_FALSE(alice.sameAccount(origin + QStringLiteral("\na-1\nC-1")));
    EXPECT_FALSE(alice.sameAccount(origin + QStringLiteral(" A-1 ")));
}

TEST(SignInJson, RequiresThreeStrings)
{
    EXPECT_EQ(SignIn::fromJson(alice.toJson()), alice);
    for (const char* json :
         {R"({"origin":"o","account":"a"})", R"({"origin":"o","account":"a","client":null})",
          R"({"origin":"o","account":1,"client":"c"})", R"([])"}) {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // fromJson takes a value, so the document is unwrapped by its kind, which lets the array
        // row reach it as an array.
        const QJsonValue value =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        EXPECT_EQ(SignIn::fromJson(value), std::nullopt) << json;
    }
}

} // namespace

} // namespace SignInTestLocal
