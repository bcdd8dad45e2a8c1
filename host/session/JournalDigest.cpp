#include "host/session/JournalDigest.h"

#include <QByteArray>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

EVP_MD_CTX* fresh()
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(context);
        throw std::runtime_error("SHA-256 failed");
    }
    return context;
}

EVP_MD_CTX* copyOf(const EVP_MD_CTX* other)
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context || EVP_MD_CTX_copy_ex(context, other) != 1) {
        EVP_MD_CTX_free(context);
        throw std::runtime_error("SHA-256 failed");
    }
    return context;
}

} // namespace

JournalDigest::JournalDigest() : m_context(fresh())
{}

JournalDigest::JournalDigest(const JournalDigest& other)
    : m_context(copyOf(other.m_context)), m_offset(other.m_offset)
{}

JournalDigest& JournalDigest::operator=(const JournalDigest& other)
{
    if (this != &other) {
        EVP_MD_CTX* context = copyOf(other.m_context);
        EVP_MD_CTX_free(m_context);
        m_context = context;
        m_offset = other.m_offset;
    }
    return *this;
}

JournalDigest::~JournalDigest()
{
    EVP_MD_CTX_free(m_context);
}

void JournalDigest::add(QByteArrayView bytes)
{
    if (EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size())) != 1)
        throw std::runtime_error("SHA-256 failed");
    m_offset += bytes.size();
}

QString JournalDigest::hex() const
{
    // Finishing ends a context, so finish a copy.
    EVP_MD_CTX* ending = copyOf(m_context);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    const bool done = EVP_DigestFinal_ex(ending, out, &size) == 1;
    EVP_MD_CTX_free(ending);
    if (!done)
        throw std::runtime_error("SHA-256 failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(size)).toHex());
}
