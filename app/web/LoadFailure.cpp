/*
 * Picks one sentence for a failed page load in two passes: known codes first, then the broader
 * error domain, with a general sentence when neither matches.
 */
#include "app/web/LoadFailure.h"

#include "client/api/TransportError.h"

QString loadFailure(QWebEngineLoadingInfo::ErrorDomain domain, int code)
{
    // The engine's network error codes: timed out, connection timed out, name not resolved,
    // name resolution failed, internet disconnected.
    switch (code) {
    // The code wins over the domain: -118 gives the time-out sentence even when it is reported as
    // a connection error.
    case -7:
    case -118:
        return QStringLiteral("The request timed out.");
    case -105:
    case -137:
        return QStringLiteral("The server could not be found.");
    case -106:
        return QStringLiteral("This computer is not connected to the internet.");
    default:
        break;
    }
    switch (domain) {
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        // Borrows the wording of the transport error for a failed TLS handshake, so both read the
        // same.
        return TransportError::of(QNetworkReply::SslHandshakeFailedError, QString()).message();
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return QStringLiteral("The server could not be found.");
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return QStringLiteral("Could not connect to the server.");
    default:
        return QStringLiteral("The page could not be loaded.");
    }
}
