#pragma once

#include "client/async/Wakeup.h"
#include "platform/SecretStore.h"
#include "platform/SecretStoreError.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// A secret store in memory, with failures the test can switch on. A read failure that counts as
// locked lasts until unlock(), which wakes whoever waits for the keyring.
class MemorySecretStore final : public SecretStore
{
public:
    using Key = std::pair<QString, QString>;

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account,
                                                Unlock unlock) override
    {
        reads.push_back(unlock);
        if (readFailure)
            throw SecretStoreError(*readFailure, QStringLiteral("read refused"));
        const auto found = items.find({service, account});
        if (found == items.end())
            co_return std::nullopt;
        // A copy: co_return of an lvalue of another type moves from it.
        co_return std::optional<QByteArray>(found->second);
    }

    QCoro::Task<void> write(QString service, QString account, QByteArray secret,
                            QString label) override
    {
        if (writeFailure)
            throw SecretStoreError(*writeFailure, QStringLiteral("write refused"));
        if (!items.contains({service, account}))
            labels[{service, account}] = label;
        items[{service, account}] = secret;
        co_return;
    }

    QCoro::Task<void> remove(QString service, QString account) override
    {
        if (removeFailure)
            throw SecretStoreError(*removeFailure, QStringLiteral("delete refused"));
        items.erase({service, account});
        labels.erase({service, account});
        co_return;
    }

    QCoro::Task<void> unlocked(QString, QString, Cancellation cancellation) override
    {
        while (locked()) {
            auto wake = std::make_shared<Wakeup>();
            m_waiting.push_back(wake);
            const CancelHook hook = cancellation.onCancel([wake] { wake->fire(); });
            co_await wake->wait();
            cancellation.check();
        }
    }

    bool locked() const { return readFailure && SecretStoreError(*readFailure, {}).locked(); }
    // The person unlocked the keyring: reads succeed again.
    void unlock()
    {
        readFailure.reset();
        for (const std::shared_ptr<Wakeup>& wake : std::exchange(m_waiting, {}))
            wake->fire();
    }
    size_t waiting() const { return m_waiting.size(); }

    std::map<Key, QByteArray> items;
    // What each item is called, as its first write named it.
    std::map<Key, QString> labels;
    // Whether each read might ask to unlock, in order.
    std::vector<Unlock> reads;
    std::optional<int> readFailure;
    std::optional<int> writeFailure;
    std::optional<int> removeFailure;

private:
    std::vector<std::shared_ptr<Wakeup>> m_waiting;
};
