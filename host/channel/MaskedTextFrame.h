#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// A text message as the host's WebSocket client puts it on the connection: one final text frame
// whose payload is masked with a four-byte key. The text is masked where it lies, in one pass,
// where QWebSocket would take it as UTF-16, convert it back, copy it and mask it a byte at a time.
namespace MaskedTextFrame {

// What goes before a text of `size` bytes masked with `key`: the final text frame's first byte,
// the length in the fewest bytes, and the key most significant byte first.
QByteArray header(qsizetype size, quint32 key);

// `size` bytes from `in` into `out`, each XORed with the key byte its position selects, the key
// starting at in[0]. `out` may be `in`.
void mask(const char* in, qsizetype size, quint32 key, char* out);

// The header, then the text masked in place: given the only copy of a large text, a socket's
// buffer keeps it as it is rather than copying it again.
void write(QIODevice& device, QByteArray text, quint32 key);

} // namespace MaskedTextFrame
