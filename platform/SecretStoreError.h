#pragma once

#include "client/api/Error.h"

#include <QString>

// A secret store that could not do what was asked, with its own status number and text.
class SecretStoreError : public Error
{
public:
    SecretStoreError(int status, QString description);

    int status() const { return m_status; }
    // The store holds the item but will not open it now (a locked keyring, a refused prompt).
    bool locked() const;

private:
    int m_status;
};
