/*
 * Turns the JSON answer that opens a device sign-in into a Grant, refusing it unless both codes
 * are strings and filling in defaults for the timings.
 */
#include "host/link/Grant.h"

#include "host/HostError.h"
#include "host/link/JsonSeconds.h"

Grant Grant::read(const QJsonObject& answer, const QDateTime& now)
{
    const QJsonValue deviceVoda = answer.value(QLatin1String("device_voda"));
    const QJsonValue userVoda = answer.value(QLatin1String("user_voda"));
    if (!deviceVoda.isString() || !userVoda.isString())
        throw HostError(QStringLiteral("bad_response"),
                        QStringLiteral("Vudi sent an unexpected sign-in answer."));
    Grant grant;
    grant.deviceVoda = deviceVoda.toString();
    grant.userVoda = userVoda.toString();
    // An absent address becomes an empty string, not an error.
    grant.verificationURI = answer.value(QLatin1String("verification_uri")).toString();
    grant.verificationURIComplete =
        answer.value(QLatin1String("verification_uri_complete")).toString();
    // Counted from the caller's `now`: 900 ends 900,000 ms later; a missing or non-numeric value
    // gives ten minutes.
    grant.expiresAt = now.addMSecs(
        jsonSeconds(answer.value(QLatin1String("expires_in")), std::chrono::seconds(600)).count());
    grant.interval = jsonSeconds(answer.value(QLatin1String("interval")), std::chrono::seconds(5));
    return grant;
}
