/*
 * Keeps a QtKeychain error code as an int; locked() matches it against the two access-denied
 * codes.
 */
#include "platform/SecretStoreError.h"

#include <qt6keychain/keychain.h>

SecretStoreError::SecretStoreError(int status, QString description)
    : Error(std::move(description)), m_status(status)
{}

bool SecretStoreError::locked() const
{
    return m_status == QKeychain::AccessDeniedByUser || m_status == QKeychain::AccessDenied;
}
