#pragma once

#include <QtGlobal>

// Standard Base64 with padding and no line breaks, as QByteArray::toBase64() writes it, written
// into a buffer the caller sized: frames carry megabytes of it.
namespace Base64Text {

qsizetype size(qsizetype bytes);

// Writes size(bytes) characters at `out`; returns the end of what was written.
char* write(const uchar* in, qsizetype bytes, char* out);

} // namespace Base64Text
