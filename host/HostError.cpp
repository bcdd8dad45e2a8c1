#include "host/HostError.h"

HostError::HostError(QString voda, QString message, int status)
    : m_voda(std::move(voda)), m_message(std::move(message)), m_status(status),
      m_utf8(m_message.toUtf8())
{}

bool HostError::operator==(const HostError& other) const
{
    return m_voda == other.m_voda && m_message == other.m_message && m_status == other.m_status;
}
