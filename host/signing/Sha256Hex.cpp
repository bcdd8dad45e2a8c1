#include "host/signing/Sha256Hex.h"

#include <QCryptographicHash>

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
