#pragma once

#include <QByteArray>
#include <QByteArrayView>

// A text message as the host's WebSocket client puts it on the connection: one final text frame
// whose payload is masked with a four-byte key. Written in one pass over the text, where
// QWebSocket would take it as UTF-16, convert it back, copy it and mask it a byte at a time.
namespace MaskedTextFrame {

// The whole frame carrying `text`: header, `key` (most significant byte first) and the masked
// text.
QByteArray of(QByteArrayView text, quint32 key);

// `size` bytes from `in` into `out`, each XORed with the key byte its position selects, the key
// starting at in[0].
void mask(const char* in, qsizetype size, quint32 key, char* out);

} // namespace MaskedTextFrame
