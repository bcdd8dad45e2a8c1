/*
 * Loads libcrypto at run time and collects the addresses of the needed functions in one table. The
 * first get() runs load(), which either fills each slot or throws; later calls return the same
 * table.
 */
#include "host/signing/LibCrypto.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace {

// The slot's type, taken from the OpenSSL header by decltype, decides the cast, so `name` must be
// the very function the slot was declared from.
template <typename Function> void bind(void* library, Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    if (!slot)
        throw std::runtime_error(std::string("libcrypto has no ") + name);
}

LibCrypto load()
{
    // The version the headers describe, so the calls match their declarations.
    void* library =
        dlopen("libcrypto.so." QT_STRINGIFY(OPENSSL_SHLIB_VERSION), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(std::string("cannot load libcrypto: ") + dlerror());
    // The library handle is not closed after success, because these pointers lead into the loaded
    // library.
    LibCrypto crypto{};
    bind(library, crypto.mdCtxNew, "EVP_MD_CTX_new");
    bind(library, crypto.mdCtxFree, "EVP_MD_CTX_free");
    bind(library, crypto.mdCtxCopy, "EVP_MD_CTX_copy_ex");
    bind(library, crypto.sha256, "EVP_sha256");
    bind(library, crypto.digestInit, "EVP_DigestInit_ex");
    bind(library, crypto.digestUpdate, "EVP_DigestUpdate");
    bind(library, crypto.digestFinal, "EVP_DigestFinal_ex");
    bind(library, crypto.newRawPrivateKey, "EVP_PKEY_new_raw_private_key");
    bind(library, crypto.rawPublicKey, "EVP_PKEY_get_raw_public_key");
    bind(library, crypto.pkeyFree, "EVP_PKEY_free");
    bind(library, crypto.digestSignInit, "EVP_DigestSignInit");
    bind(library, crypto.digestSign, "EVP_DigestSign");
    bind(library, crypto.randomBytes, "RAND_bytes");
    return crypto;
}

} // namespace

// When load() throws, the static stays uninitialized and the next call tries again.
const LibCrypto& LibCrypto::get()
{
    // Thread-safe: the host's threads may hash or sign first.
    static const LibCrypto crypto = load();
    return crypto;
}
