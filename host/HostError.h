#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one failure of the host: a snake_case code that travels to Vudi, a sentence shown to the
// person unchanged, and the HTTP status of Vudi's answer (0 for failures found on this computer).
class HostError : public std::exception
{
public:
    HostError(QString voda, QString message, int status = 0);

    const QString& voda() const { return m_voda; }
    const QString& message() const { return m_message; }
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }

    const char* what() const noexcept override { return m_utf8.constData(); }

    bool operator==(const HostError& other) const;

private:
    QString m_voda;
    QString m_message;
    int m_status;
    QByteArray m_utf8;
};
