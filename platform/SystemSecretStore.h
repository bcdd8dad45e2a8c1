#pragma once

#include "platform/SecretStore.h"

#include <chrono>

// The desktop's Secret Service, its items read and written through QtKeychain. Before each
// request it asks the service whether the item sits in a locked keyring, which QtKeychain
// reports as a missing item, and asks the desktop to unlock it. One request runs at a time, so
// that requests waiting behind an unlock prompt take its answer instead of asking again.
class SystemSecretStore final : public SecretStore
{
public:
    // How long a request waits for the person to answer an unlock prompt.
    static constexpr std::chrono::milliseconds promptLimit = std::chrono::seconds(60);

    explicit SystemSecretStore(std::chrono::milliseconds limit = promptLimit);

    QCoro::Task<std::optional<QByteArray>> read(QString service, QString account,
                                                Unlock unlock) override;
    QCoro::Task<void> write(QString service, QString account, QByteArray secret,
                            QString label) override;
    QCoro::Task<void> remove(QString service, QString account) override;
    QCoro::Task<void> unlocked(QString service, QString account,
                               Cancellation cancellation) override;

private:
    std::chrono::milliseconds m_promptLimit;
};
