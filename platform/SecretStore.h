#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <qcorotask.h>

// The system's store of secrets (the desktop's Secret Service): one secret per service and
// account. Failures other than a missing item throw SecretStoreError. Callers on any thread
// may use it; the store must outlive every task it returns.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The stored bytes, or nothing when there is no item.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) = 0;
    // Adds the item, or replaces the bytes of the one that exists.
    virtual QCoro::Task<void> write(QString service, QString account, QByteArray secret) = 0;
    // Removes the item; a missing item is no failure.
    virtual QCoro::Task<void> remove(QString service, QString account) = 0;

    // The desktop's store, for production code; never falls back to plain text.
    static SecretStore& system();
};
