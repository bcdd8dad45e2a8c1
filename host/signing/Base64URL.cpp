/*
 * Encodes bytes as unpadded, URL-safe Base64 text for keys, nonces and signatures.
 */
#include "host/signing/Base64URL.h"

QString base64URL(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
