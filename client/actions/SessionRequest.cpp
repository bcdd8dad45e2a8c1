/*
 * Builds the account, sign-out and password reset requests. No input is checked here, so an empty
 * email or token still yields a request, and judging it is left to whoever receives it.
 */
#include "client/actions/SessionRequest.h"

#include "client/text/TextRules.h"

namespace SessionRequest {

Change me()
{
    return Change::get(QStringLiteral("/api/auth/me"));
}

Change status()
{
    return Change::get(QStringLiteral("/api/auth/status"));
}

Change logout(const QString& receipt)
{
    QJsonObject body;
    // With no receipt the key is left out altogether, not sent as an empty text.
    if (!receipt.isEmpty())
        body.insert(QStringLiteral("logoutReceipt"), receipt);
    return Change::post(QStringLiteral("/api/auth/logout"), body);
}

Change forgotPassword(const QString& email)
{
    return Change::post(QStringLiteral("/api/auth/forgot-password"),
                        QJsonObject{{QStringLiteral("email"), TextRules::trimmed(email)}});
}

Change resetPassword(const QString& token, const QString& password)
{
    return Change::post(
        QStringLiteral("/api/auth/reset-password"),
        QJsonObject{{QStringLiteral("token"), token}, {QStringLiteral("password"), password}});
}

} // namespace SessionRequest
