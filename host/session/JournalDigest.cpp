/*
 * Wraps one OpenSSL digest context as a running SHA-256: construction starts it, add() feeds it in
 * the order given, and hex() finishes a duplicate so that the original can take more bytes. A
 * failed step throws std::runtime_error.
 */
#include "host/session/JournalDigest.h"

#include "host/signing/LibCrypto.h"

#include <QByteArray>
#include <stdexcept>

namespace {

EVP_MD_CTX* fresh()
{
    const LibCrypto& crypto = LibCrypto::get();
    EVP_MD_CTX* context = crypto.mdCtxNew();
    if (!context || crypto.digestInit(context, crypto.sha256(), nullptr) != 1) {
        crypto.mdCtxFree(context);
        throw std::runtime_error("SHA-256 failed");
    }
    return context;
}

EVP_MD_CTX* copyOf(const EVP_MD_CTX* other)
{
    const LibCrypto& crypto = LibCrypto::get();
    EVP_MD_CTX* context = crypto.mdCtxNew();
    if (!context || crypto.mdCtxCopy(context, other) != 1) {
        crypto.mdCtxFree(context);
        throw std::runtime_error("SHA-256 failed");
    }
    return context;
}

} // namespace

JournalDigest::JournalDigest() : m_context(fresh())
{}

JournalDigest::~JournalDigest()
{
    LibCrypto::get().mdCtxFree(m_context);
}

void JournalDigest::add(QByteArrayView bytes)
{
    if (LibCrypto::get().digestUpdate(m_context, bytes.data(), size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 failed");
    // Advanced only after the update succeeded, so the offset equals the count of bytes hashed;
    // prefixDigest() loops on it.
    m_offset += bytes.size();
}

QString JournalDigest::hex() const
{
    // Finishing ends a context, so finish a copy.
    EVP_MD_CTX* ending = copyOf(m_context);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const LibCrypto& crypto = LibCrypto::get();
    const bool done = crypto.digestFinal(ending, out, &size) == 1;
    // Freed before the result is checked, so the throw below leaks no copy.
    crypto.mdCtxFree(ending);
    if (!done)
        throw std::runtime_error("SHA-256 failed");
    // The 32 digest bytes become 64 hex characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(size)).toHex());
}
