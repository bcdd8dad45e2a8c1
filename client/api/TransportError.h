#pragma once

#include "client/api/Error.h"

#include <QNetworkReply>
#include <QString>

// A request that got no answer from the server: no connection, a TLS failure, a time-out.
class TransportError : public Error
{
public:
    TransportError(QString message, QNetworkReply::NetworkError networkError)
        : Error(std::move(message)), m_networkError(networkError)
    {}

    // The failure of a reply that got no answer, in words a person can act on: a certificate
    // this computer does not trust says how to make it trusted; anything else keeps `details`.
    static TransportError of(QNetworkReply::NetworkError networkError, QString details);

    QNetworkReply::NetworkError networkError() const { return m_networkError; }

private:
    QNetworkReply::NetworkError m_networkError;
};
