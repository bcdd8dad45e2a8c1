#pragma once

#include <QByteArray>
#include <QString>

// Base64 with "-" and "_" in place of "+" and "/", and no padding.
QString base64URL(const QByteArray& bytes);
