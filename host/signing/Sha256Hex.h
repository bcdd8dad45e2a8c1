#pragma once

#include <QByteArray>
#include <QString>

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QByteArray& bytes);
