/*
 * Holds an Ed25519 key pair and turns the details of a request into three signature headers. Both
 * constructors end in the one that checks the raw bytes and derives the public half, so a finished
 * object has a matching pair. Each signing call rebuilds the OpenSSL key from the stored raw bytes
 * and frees it on return. A libcrypto that cannot be loaded and a call that fails both reach the
 * caller as the HostError "signing_failed".
 */
#include "host/signing/InstallationKey.h"

#include "host/HostError.h"
#include "host/signing/Base64URL.h"
#include "host/signing/LibCrypto.h"
#include "host/signing/Sha256Hex.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

namespace {

constexpr qsizetype keyBytes = 32;
constexpr qsizetype signatureBytes = 64;
constexpr qsizetype nonceBytes = 16;

// unique_ptr runs its deleter only for a non-null handle, and such a handle exists only once the
// library has loaded, so get() does not throw in here.
struct PkeyFree
{
    void operator()(EVP_PKEY* key) const { LibCrypto::get().pkeyFree(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX* context) const { LibCrypto::get().mdCtxFree(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

HostError signingFailed()
{
    return HostError(QStringLiteral("signing_failed"),
                     QStringLiteral("This computer could not sign the request."));
}

// Turns a failed library load into a HostError, so callers need not handle std::runtime_error as
// well.
const LibCrypto& crypto()
{
    try {
        return LibCrypto::get();
    } catch (const std::runtime_error&) {
        throw signingFailed();
    }
}

QByteArray randomBytes(qsizetype count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (crypto().randomBytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count)) != 1)
        throw signingFailed();
    return bytes;
}

Pkey privateKey(const QByteArray& raw)
{
    return Pkey(crypto().newRawPrivateKey(EVP_PKEY_ED25519, nullptr,
                                          reinterpret_cast<const unsigned char*>(raw.constData()),
                                          size_t(raw.size())));
}

QByteArray publicHalf(EVP_PKEY* key)
{
    QByteArray bytes(keyBytes, Qt::Uninitialized);
    // `length` carries the buffer size in and the written size out; any result but 32 bytes counts
    // as a failure.
    size_t length = size_t(bytes.size());
    if (crypto().rawPublicKey(key, reinterpret_cast<unsigned char*>(bytes.data()), &length) != 1 ||
        length != size_t(keyBytes))
        throw signingFailed();
    return bytes;
}

} // namespace

InstallationKey::InstallationKey() : InstallationKey(randomBytes(keyBytes))
{}

InstallationKey::InstallationKey(const QByteArray& raw)
{
    if (raw.size() != keyBytes)
        throw HostError(QStringLiteral("incorrect_key_size"),
                        QStringLiteral("The installation key must be 32 bytes."));
    const Pkey key = privateKey(raw);
    if (!key)
        throw signingFailed();
    m_public = publicHalf(key.get());
    m_raw = raw;
}

QString InstallationKey::publicKey() const
{
    return base64URL(m_public);
}

QMap<QByteArray, QByteArray> InstallationKey::headers(const QString& method, const QString& path,
                                                      const QString& bind, const QDateTime& now,
                                                      const std::optional<QString>& nonce) const
{
    // Integer division truncates toward zero: the fraction of the second is dropped.
    const QString timestamp = QString::number(now.toMSecsSinceEpoch() / 1000);
    // Only an absent nonce is replaced; an empty one that is passed in is signed and sent as it
    // is.
    const QString once = nonce ? *nonce : base64URL(randomBytes(nonceBytes));
    // Six lines joined by "\n", with none after the last. Their order and the upper-case method
    // are part of what is signed, so a change here breaks verification. `bind` enters only as its
    // digest, while the timestamp and nonce also travel in the headers in the same text.
    const QByteArray canonical = QStringList{QStringLiteral("velquarin-code-sig-v1"),
                                             method.toUpper(),
                                             path,
                                             timestamp,
                                             once,
                                             sha256Hex(bind.toUtf8())}
                                     .join(QLatin1Char('\n'))
                                     .toUtf8();

    const Pkey key = privateKey(m_raw);
    const MdCtx context(crypto().mdCtxNew());
    QByteArray signature(signatureBytes, Qt::Uninitialized);
    size_t length = size_t(signature.size());
    // The handles are tested before the calls that use them. Ed25519 does its own hashing, so no
    // digest is named at init and the whole message is signed in a single call.
    if (!key || !context ||
        crypto().digestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        crypto().digestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()),
                            &length, reinterpret_cast<const unsigned char*>(canonical.constData()),
                            size_t(canonical.size())) != 1 ||
        length != size_t(signatureBytes))
        throw signingFailed();

    return {
        {QByteArrayLiteral("x-velquarin-timestamp"), timestamp.toLatin1()},
        {QByteArrayLiteral("x-velquarin-nonce"), once.toUtf8()},
        {QByteArrayLiteral("x-velquarin-signature"), base64URL(signature).toLatin1()},
    };
}
