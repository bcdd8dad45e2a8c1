/*
 * Fills an error and caches its message as UTF-8 for what().
 */
#include "client/api/Error.h"

// The UTF-8 copy is made from m_message, which is declared first and so already filled; the
// parameter has been moved from.
Error::Error(QString message, QString code)
    : m_message(std::move(message)), m_code(std::move(code)), m_utf8(m_message.toUtf8())
{}
