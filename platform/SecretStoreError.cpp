#include "platform/SecretStoreError.h"

#include <qt6keychain/keychain.h>

SecretStoreError::SecretStoreError(int status, QString description)
    : m_status(status), m_description(std::move(description)), m_utf8(m_description.toUtf8())
{}

bool SecretStoreError::locked() const
{
    return m_status == QKeychain::AccessDeniedByUser || m_status == QKeychain::AccessDenied;
}
