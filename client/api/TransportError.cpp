#include "client/api/TransportError.h"

TransportError TransportError::of(QNetworkReply::NetworkError networkError, QString details)
{
    // No certificate error is ever accepted: the only way on is to trust the authority.
    if (networkError == QNetworkReply::SslHandshakeFailedError)
        return TransportError(
            QStringLiteral("The server's certificate is not trusted by this computer. If the "
                           "server uses a certificate authority of its own, add that authority "
                           "to this computer's trust store, then try again."),
            networkError);
    return TransportError(std::move(details), networkError);
}
