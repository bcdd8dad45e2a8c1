/*
 * Builds and compares the host's failures: sentence and code live in the base class, the HTTP
 * status here, and equality needs all three to match.
 */
#include "host/HostError.h"

HostError::HostError(QString code, QString message, int status)
    : Error(std::move(message), std::move(code)), m_status(status)
{}

bool HostError::operator==(const HostError& other) const
{
    return code() == other.code() && message() == other.message() && m_status == other.m_status;
}

HostError HostError::stoppedHosting()
{
    return HostError(QStringLiteral("device_offline"),
                     QStringLiteral("This computer stopped hosting Voda work."));
}
