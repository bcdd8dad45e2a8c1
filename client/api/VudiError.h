#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Record;

// The error of every request and every refused check: a sentence shown to the person unchanged,
// the HTTP status (0 for the client's own refusals) and the server's error code.
class VudiError : public std::exception
{
public:
    explicit VudiError(QString message, qint64 status = 0, QString voda = {});

    // The error a failed answer stands for; never fails, whatever the body holds.
    static VudiError fromAnswer(qint64 status, const QByteArray& body);

    const QString& message() const { return m_message; }
    qint64 status() const { return m_status; }
    const QString& voda() const { return m_voda; }

    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    qint64 m_status;
    QString m_voda;
    QByteArray m_utf8;
};
