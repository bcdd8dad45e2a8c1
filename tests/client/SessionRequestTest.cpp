/*
 * Checks the path and body of the account and password requests that SessionRequest builds,
 * comparing each with an expected Change through expectCases. The builders treat typed text
 * differently: the email address is trimmed, while the password must keep its spaces because they
 * are part of it.
 */
#include "client/actions/SessionRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

TEST(SessionRequestTest, BuildsEachRequestOfTheSession)
{
    // Mixes spaces, a newline and a tab on both sides, so trimming plain spaces alone would not
    // pass.
    const QString spaced = QStringLiteral(" \n ada@example.com\t");
    // Signing out without a receipt still posts a body, an empty object, and leaves the
    // logoutReceipt key out instead of sending it blank.
    expectCases({
        {"the account read back", [] { return SessionRequest::me(); },
         get(QStringLiteral("/api/auth/me"))},
        {"whether registration is open", [] { return SessionRequest::status(); },
         get(QStringLiteral("/api/auth/status"))},
        {"sign-out with the receipt", [] { return SessionRequest::logout(QStringLiteral("r-1")); },
         post(QStringLiteral("/api/auth/logout"), json(R"({"logoutReceipt": "r-1"})"))},
        {"sign-out without a receipt sends an empty object",
         [] { return SessionRequest::logout({}); },
         post(QStringLiteral("/api/auth/logout"), QJsonObject{})},
        {"the reset link goes to the trimmed address",
         [=] { return SessionRequest::forgotPassword(spaced); },
         post(QStringLiteral("/api/auth/forgot-password"),
              json(R"({"email": "ada@example.com"})"))},
        {"the new password goes out exactly as typed",
         [] {
             return SessionRequest::resetPassword(QStringLiteral("t0k"),
                                                  QStringLiteral(" pass word "));
         },
         post(QStringLiteral("/api/auth/reset-password"),
              json(R"({"token": "t0k", "password": " pass word "})"))},
    });
}

} // namespace
