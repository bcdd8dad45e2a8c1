/*
 * Makes a throwaway certificate authority and a loopback server certificate with OpenSSL, and
 * hands them over as Qt objects. The authority is made first, because its name, key identifier and
 * private key go into issuing the server's certificate. Each result then crosses to Qt as PEM text
 * through a memory BIO. A step that fails its check throws, and the owning pointers free what was
 * made before it.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>
#include <string>

namespace {

// Makes an OpenSSL free function part of the deleter's type, so that the unique_ptr aliases below
// need no deleter passed in.
template <auto free> struct Free
{
    template <class T> void operator()(T* pointer) const { free(pointer); }
};
using Key = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Free<X509_free>>;
using Bio = std::unique_ptr<BIO, Free<BIO_free>>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("Could not make the test certificates: ") + what);
}

Key makeKey()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // From this context "hash" takes the subject's public key and "keyid" the issuer's key
    // identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, value);
    const int added = X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores a copy, so this one is freed either way, before the check that may
    // throw.
    X509_EXTENSION_free(extension);
    check(added == 1, value);
}

// A self-signed certificate when issuer is null.
Certificate makeCertificate(const char* commonName, EVP_PKEY* key, X509* issuer,
                            EVP_PKEY* issuerKey, long serial)
{
    Certificate certificate(X509_new());
    X509* raw = certificate.get();
    check(raw != nullptr, "X509_new");
    check(X509_set_version(raw, X509_VERSION_3) == 1, "version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(raw), serial) == 1, "serial");
    // An hour of slack either side keeps a skewed clock from failing the tests.
    check(X509_gmtime_adj(X509_getm_notBefore(raw), -3600) != nullptr, "notBefore");
    check(X509_gmtime_adj(X509_getm_notAfter(raw), 30L * 24 * 3600) != nullptr, "notAfter");
    check(X509_set_pubkey(raw, key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(raw);
    check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                     0) == 1,
          "common name");
    // With no issuer the certificate is its own signer, so its subject name, set just above, also
    // becomes its issuer name.
    X509* signer = issuer ? issuer : raw;
    check(X509_set_issuer_name(raw, X509_get_subject_name(signer)) == 1, "issuer");
    // Comes before the authority key identifier: the server's "keyid:always" copies the identifier
    // that the authority was given here, and fails if there is none.
    addExtension(raw, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(raw, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(raw, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(raw, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(raw, signer, NID_ext_key_usage, "serverAuth");
        // A client that connects by address matches the IP entries, not the common name.
        addExtension(raw, signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    } else {
        addExtension(raw, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(raw, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signed last, because the signature covers every field and extension set above. X509_sign
    // returns the signature's size, hence the test for more than 0.
    check(X509_sign(raw, issuer ? issuerKey : key, EVP_sha256()) > 0, "signature");
    return certificate;
}

QByteArray drain(BIO* bio)
{
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The BIO still owns the buffer; QByteArray copies it, so the bytes outlive the BIO.
    return QByteArray(data, size);
}

QSslCertificate toQt(X509* certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    check(PEM_write_bio_X509(bio.get(), certificate) == 1, "certificate PEM");
    QSslCertificate result(drain(bio.get()), QSsl::Pem);
    check(!result.isNull(), "Qt refused the certificate");
    return result;
}

QSslKey toQt(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the PEM is unencrypted and QSslKey needs no passphrase.
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "key PEM");
    QSslKey result(drain(bio.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!result.isNull(), "Qt refused the key");
    return result;
}

TestCertificates make()
{
    const Key caKey = makeKey();
    const Certificate ca = makeCertificate("Velquarin Test CA", caKey.get(), nullptr, nullptr, 1);
    const Key serverKey = makeKey();
    const Certificate server =
        makeCertificate("localhost", serverKey.get(), ca.get(), caKey.get(), 2);
    return {toQt(ca.get()), toQt(server.get()), toQt(serverKey.get())};
}

} // namespace

const TestCertificates& TestCertificates::shared()
{
    // If make throws, nothing is kept and the next call tries again.
    static const TestCertificates certificates = make();
    return certificates;
}
