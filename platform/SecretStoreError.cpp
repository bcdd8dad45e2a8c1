#include "platform/SecretStoreError.h"

SecretStoreError::SecretStoreError(int status, QString description)
    : m_status(status), m_description(std::move(description)), m_utf8(m_description.toUtf8())
{}
