#pragma once

#include "client/api/Error.h"

#include <QString>

// The one failure of the host: a snake_case code that travels to Vudi, a sentence shown to the
// person unchanged, and the HTTP status of Vudi's answer (0 for failures found on this computer).
class HostError : public Error
{
public:
    HostError(QString code, QString message, int status = 0);

    // What every call gets once this computer has stopped hosting.
    static HostError stoppedHosting();

    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }

    bool operator==(const HostError& other) const;

private:
    int m_status;
};
