/*
 * Writes a text as one masked WebSocket frame. write() sends the header, then passes the text
 * through mask() into a stack buffer piece by piece, so memory use does not grow with the text.
 * mask() works from wide steps to narrow ones, each loop going on at the offset where the one
 * before stopped.
 */
#include "host/channel/MaskedTextFrame.h"

#include <algorithm>

#include <QIODevice>
#include <QtEndian>
#include <cstring>

#if defined(__x86_64__)
#include "host/channel/WideVectors.h"

#include <immintrin.h>
#endif

namespace MaskedTextFrame {

namespace {

constexpr char finalText = char(0x81);
constexpr uchar masked = 0x80;

#if defined(__x86_64__)

// 32 bytes at a time while 32 remain; the key's bytes repeat every four, so it stays in step.
__attribute__((target("avx2"))) qsizetype maskWide(const char* in, qsizetype size,
                                                   quint32 memoryOrderKey, char* out)
{
    const __m256i key = _mm256_set1_epi32(int(memoryOrderKey));
    qsizetype at = 0;
    for (; size - at >= 32; at += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), _mm256_xor_si256(bytes, key));
    }
    return at;
}

#endif

} // namespace

void mask(const char* in, qsizetype size, quint32 key, char* out)
{
    // The key as it lies in memory once written most significant byte first.
    const quint32 memoryOrderKey = qToBigEndian(key);
    qsizetype at = 0;
#if defined(__x86_64__)
    // maskWide() is compiled for AVX2, which a processor may lack, so it has to stay behind this
    // check at run time.
    if (hasWideVectors())
        at = maskWide(in, size, memoryOrderKey, out);
#endif
    // Both halves hold the same key, so the word masks correctly in either byte order. With wide
    // vectors, 45 bytes go as 32, then 8, then 5 single ones.
    const quint64 doubled = quint64(memoryOrderKey) << 32 | memoryOrderKey;
    for (; size - at >= 8; at += 8) {
        quint64 word;
        // memcpy because neither buffer need be aligned to eight bytes.
        std::memcpy(&word, in + at, 8);
        word ^= doubled;
        std::memcpy(out + at, &word, 8);
    }
    uchar keyBytes[4];
    std::memcpy(keyBytes, &memoryOrderKey, 4);
    // `at` is a multiple of eight on entry, so the key starts again at its first byte.
    for (; at < size; ++at)
        out[at] = char(uchar(in[at]) ^ keyBytes[at % 4]);
}

QByteArray header(qsizetype size, quint32 key)
{
    const auto length = quint64(size);
    // Up to 125 the length fits in the second byte itself; 126 and 127 there announce two or eight
    // further bytes. A text of 300 bytes gives 126, then 0x01 0x2c, and a header of 8 bytes.
    const qsizetype lengthBytes = length <= 125 ? 0 : length <= 0xffff ? 2 : 8;
    QByteArray header(2 + lengthBytes + 4, Qt::Uninitialized);
    char* out = header.data();
    *out++ = finalText;
    if (lengthBytes == 0) {
        *out++ = char(masked | uchar(length));
    } else if (lengthBytes == 2) {
        *out++ = char(masked | 126);
        qToBigEndian(quint16(length), out);
        out += 2;
    } else {
        *out++ = char(masked | 127);
        qToBigEndian(length, out);
        out += 8;
    }
    qToBigEndian(key, out);
    return header;
}

void write(QIODevice& device, const QByteArray& text, quint32 key)
{
    // An empty text sends the header alone.
    device.write(header(text.size(), key));
    // A piece is a whole number of key lengths, so that each piece starts the key anew.
    constexpr qsizetype pieceBytes = 16 * 1024;
    char piece[pieceBytes];
    for (qsizetype at = 0; at < text.size(); at += pieceBytes) {
        const qsizetype size = std::min(pieceBytes, text.size() - at);
        mask(text.constData() + at, size, key, piece);
        device.write(piece, size);
    }
}

} // namespace MaskedTextFrame
