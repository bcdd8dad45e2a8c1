#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

// The OpenSSL calls of the host, bound when first needed: libcrypto is loaded with the first
// signed request or hashed journal rather than at every start of the application, most of
// which (the sign-in form, a computer that hosts nothing) never get there.
struct LibCrypto
{
    decltype(&EVP_MD_CTX_new) mdCtxNew;
    decltype(&EVP_MD_CTX_free) mdCtxFree;
    decltype(&EVP_MD_CTX_copy_ex) mdCtxCopy;
    decltype(&EVP_sha256) sha256;
    decltype(&EVP_DigestInit_ex) digestInit;
    decltype(&EVP_DigestUpdate) digestUpdate;
    decltype(&EVP_DigestFinal_ex) digestFinal;
    decltype(&EVP_PKEY_new_raw_private_key) newRawPrivateKey;
    decltype(&EVP_PKEY_get_raw_public_key) rawPublicKey;
    decltype(&EVP_PKEY_free) pkeyFree;
    decltype(&EVP_DigestSignInit) digestSignInit;
    decltype(&EVP_DigestSign) digestSign;
    decltype(&RAND_bytes) randomBytes;

    // Loads the library on the first call; throws std::runtime_error when it or one of its
    // calls cannot be found.
    static const LibCrypto& get();
};
