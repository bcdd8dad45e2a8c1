#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// A text message as the host's WebSocket client puts it on the connection: one final text frame
// whose payload is masked with a four-byte key. The text is masked into the connection a piece
// at a time, where QWebSocket would take it as UTF-16, convert it back, copy it and mask it a
// byte at a time; the text itself is left as it was, so that the one who made it can fill it
// again rather than take fresh memory, which costs a page fault for every page it fills.
namespace MaskedTextFrame {

// What goes before a text of `size` bytes masked with `key`: the final text frame's first byte,
// the length in the fewest bytes, and the key most significant byte first.
QByteArray header(qsizetype size, quint32 key);

// `size` bytes from `in` into `out`, each XORed with the key byte its position selects, the key
// starting at in[0]. `out` may be `in`.
void mask(const char* in, qsizetype size, quint32 key, char* out);

// The header, then the text masked a piece at a time.
void write(QIODevice& device, const QByteArray& text, quint32 key);

} // namespace MaskedTextFrame
