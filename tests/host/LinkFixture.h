#pragma once

#include "host/HostError.h"
#include "host/link/VudiLink.h"
#include "host/signing/InstallationKey.h"
#include "host/signing/Sha256Hex.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/host/ScopedHostHome.h"
#include "tests/host/ScopedVariable.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QFile>
#include <QStringList>
#include <exception>
#include <gmock/gmock.h>
#include <memory>
#include <openssl/evp.h>
#include <optional>

// A task started now and watched by the test: done once it ended, with its value or error.
template <typename T> struct Running
{
    bool done = false;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;

    bool finish(int timeoutMs = 5000) const
    {
        return waitUntil([this] { return done; }, timeoutMs);
    }
    // The value, or a test failure naming the error.
    auto result() const
    {
        if (error)
            std::rethrow_exception(error);
        return *value;
    }
};

template <typename T> std::shared_ptr<Running<T>> start(QCoro::Task<T> task)
{
    auto running = std::make_shared<Running<T>>();
    [](QCoro::Task<T> inner, std::shared_ptr<Running<T>> watch) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                watch->value = true;
            } else {
                watch->value = co_await std::move(inner);
            }
        } catch (...) {
            watch->error = std::current_exception();
        }
        watch->done = true;
    }(std::move(task), running);
    return running;
}

// The error a finished task ended with, as a HostError; a test failure when it is another.
template <typename T> HostError hostErrorOf(const Running<T>& running)
{
    if (!running.error)
        return HostError(QStringLiteral("none"), QStringLiteral("The task did not fail."));
    try {
        std::rethrow_exception(running.error);
    } catch (const HostError& error) {
        return error;
    } catch (const std::exception& error) {
        return HostError(QStringLiteral("other"), QString::fromUtf8(error.what()));
    }
}

template <typename T, typename E> bool failedWith(const Running<T>& running)
{
    try {
        if (running.error)
            std::rethrow_exception(running.error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Whether `signature` is the Ed25519 signature, by the key published as `publicKey`, of the
// canonical text of a request with these headers.
inline bool signatureVerifies(const QString& publicKey, const QString& method, const QString& path,
                              const QString& bind, const FakeRequest& request)
{
    const auto fromBase64URL = [](const QByteArray& text) {
        return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding |
                                                QByteArray::AbortOnBase64DecodingErrors);
    };
    const QByteArray canonical =
        QStringList{QStringLiteral("velquarin-code-sig-v1"),
                    method,
                    path,
                    QString::fromLatin1(request.header("x-velquarin-timestamp")),
                    QString::fromLatin1(request.header("x-velquarin-nonce")),
                    sha256Hex(bind.toUtf8())}
            .join(QLatin1Char('\n'))
            .toUtf8();
    const QByteArray rawPublic = fromBase64URL(publicKey.toLatin1());
    const QByteArray signature = fromBase64URL(request.header("x-velquarin-signature"));
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawPublic.constData()),
        size_t(rawPublic.size()));
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool verified =
        key && context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.constData()),
                         size_t(signature.size()),
                         reinterpret_cast<const unsigned char*>(canonical.constData()),
                         size_t(canonical.size())) == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return verified;
}

inline bool isSigned(const FakeRequest& request)
{
    return request.hasHeader("x-velquarin-timestamp") && request.hasHeader("x-velquarin-nonce") &&
           request.hasHeader("x-velquarin-signature");
}

inline bool carriesNoSignature(const FakeRequest& request)
{
    return !request.hasHeader("x-velquarin-timestamp") && !request.hasHeader("x-velquarin-nonce") &&
           !request.hasHeader("x-velquarin-signature");
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A host home, the fake Vudi server, a secret store in memory and a manual clock, with links to
// that server.
class LinkFixture : public testing::Test
{
protected:
    // The signed-in, accepted state of a device whose access token has `left` before expiry.
    HostState signedIn(std::chrono::milliseconds left = std::chrono::minutes(15)) const
    {
        HostState state(vudi.originText(), InstallationKey());
        state.deviceId = QStringLiteral("device-1");
        state.deviceName = QStringLiteral("Desk");
        state.account = {QStringLiteral("account-1"), QStringLiteral("ana@example.com"),
                         QStringLiteral("Ana")};
        state.accessToken = QStringLiteral("access-1");
        state.accessExpiresAt = clock.wallTime().addMSecs(left.count());
        state.refreshToken = QStringLiteral("refresh-1");
        state.confirmedAt = clock.wallTime();
        return state;
    }

    std::unique_ptr<VudiLink> link(HostState state, bool persist = false)
    {
        return std::make_unique<VudiLink>(std::move(state), store, clock, persist,
                                          vudi.clientTls());
    }

    // A link for a new sign-in: a fresh state of the server, saved as it changes.
    std::unique_ptr<VudiLink> signInLink()
    {
        return link(HostState(vudi.originText(), InstallationKey()), true);
    }

    // Vudi's token answer.
    static QJsonObject tokens(const char* access, const char* refresh, int expiresIn = 900)
    {
        return {{QStringLiteral("access_token"), QString::fromUtf8(access)},
                {QStringLiteral("refresh_token"), QString::fromUtf8(refresh)},
                {QStringLiteral("expires_in"), expiresIn}};
    }

    ScopedHostHome home;
    FakeVudi vudi;
    MemorySecretStore store;
    ManualClock clock;
};
