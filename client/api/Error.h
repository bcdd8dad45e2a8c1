#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// What every error of this program is: a sentence shown to the person unchanged, and the
// snake_case code a program reads (the server's or the host's; empty when there is none).
class Error : public std::exception
{
public:
    explicit Error(QString message, QString code = {});

    const QString& message() const { return m_message; }
    const QString& code() const { return m_code; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QString m_code;
    QByteArray m_utf8;
};
