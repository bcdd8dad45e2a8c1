#pragma once

#include "client/api/Error.h"

#include <QByteArray>
#include <QString>

// The error of every request and every refused check: a sentence shown to the person unchanged,
// the HTTP status (0 for the client's own refusals) and the server's error code.
class VudiError : public Error
{
public:
    explicit VudiError(QString message, qint64 status = 0, QString code = {});

    // The error a failed answer stands for; never fails, whatever the body holds.
    static VudiError fromAnswer(qint64 status, const QByteArray& body);

    qint64 status() const { return m_status; }

private:
    qint64 m_status;
};
