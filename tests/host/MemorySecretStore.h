#pragma once

#include "platform/SecretStore.h"
#include "platform/SecretStoreError.h"

#include <map>
#include <utility>

// A secret store in memory, with failures the test can switch on.
class MemorySecretStore final : public SecretStore
{
public:
    using Key = std::pair<QString, QString>;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account) override
    {
        if (readFailure)
            throw SecretStoreError(*readFailure, QStringLiteral("read refused"));
        const auto found = items.find({service, account});
        if (found == items.end())
            co_return std::nullopt;
        // A copy: co_return of an lvalue of another type moves from it.
        co_return std::optional<QByteArray>(found->second);
    }

    QCoro::Task<void> write(QString service, QString account, QByteArray secret) override
    {
        if (writeFailure)
            throw SecretStoreError(*writeFailure, QStringLiteral("write refused"));
        items[{service, account}] = secret;
        co_return;
    }

    QCoro::Task<void> remove(QString service, QString account) override
    {
        if (removeFailure)
            throw SecretStoreError(*removeFailure, QStringLiteral("delete refused"));
        items.erase({service, account});
        co_return;
    }

    std::map<Key, QByteArray> items;
    std::optional<int> readFailure;
    std::optional<int> writeFailure;
    std::optional<int> removeFailure;
};
