#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>

// A request of the host that got no answer from Vudi: no connection, a TLS failure, the time-out.
class VudiUnreachable : public std::exception
{
public:
    VudiUnreachable(QString message, QNetworkReply::NetworkError code)
        : m_message(std::move(message)), m_code(code), m_utf8(m_message.toUtf8())
    {}

    const QString& message() const { return m_message; }
    QNetworkReply::NetworkError code() const { return m_code; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QNetworkReply::NetworkError m_code;
    QByteArray m_utf8;
};
