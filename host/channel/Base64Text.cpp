#include "host/channel/Base64Text.h"

#include <QtEndian>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include "host/channel/WideVectors.h"

#include <immintrin.h>
#endif

namespace Base64Text {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two Base64 characters for each 12 bits, so that three bytes take two look-ups.
const std::array<char, 2 * 4096>& pairs()
{
    static const std::array<char, 2 * 4096> table = [] {
        std::array<char, 2 * 4096> filled{};
        for (int bits = 0; bits < 4096; ++bits) {
            filled[size_t(2 * bits)] = alphabet[bits >> 6];
            filled[size_t(2 * bits + 1)] = alphabet[bits & 0x3f];
        }
        return filled;
    }();
    return table;
}

// Whole groups of three bytes from `in` up to `whole`, six bytes at a time through one
// eight-byte load while two more bytes can be read.
char* writeWholeGroups(const uchar*& in, const uchar* whole, char* out)
{
    const char* table = pairs().data();
    for (; whole - in >= 8; in += 6, out += 8) {
        quint64 word;
        std::memcpy(&word, in, 8);
        const quint64 bits = qFromBigEndian(word) >> 16;
        std::memcpy(out, table + 2 * ((bits >> 36) & 0xfff), 2);
        std::memcpy(out + 2, table + 2 * ((bits >> 24) & 0xfff), 2);
        std::memcpy(out + 4, table + 2 * ((bits >> 12) & 0xfff), 2);
        std::memcpy(out + 6, table + 2 * (bits & 0xfff), 2);
    }
    for (; in != whole; in += 3, out += 4) {
        const uint bits = uint(in[0]) << 16 | uint(in[1]) << 8 | uint(in[2]);
        std::memcpy(out, table + 2 * (bits >> 12), 2);
        std::memcpy(out + 2, table + 2 * (bits & 0xfff), 2);
    }
    return out;
}

#if defined(__x86_64__)

// 24 bytes into 32 characters per step with AVX2 (Muła and Lemire's method), while 28 bytes
// can be read; the scalar writer does the rest.
__attribute__((target("avx2"))) char* writeWideGroups(const uchar*& in, const uchar* end, char* out)
{
    // Each lane takes 12 bytes; every 32-bit word gets bytes 1, 0, 2, 1 of its group of three.
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0,
                                            2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    // What to add to each 6-bit value to reach its character, by the value's class.
    const __m256i offsets =
        _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0,
                         'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                         '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    for (; end - in >= 28; in += 24, out += 32) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12));
        const __m256i words = _mm256_shuffle_epi8(
            _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), spread);
        // The four 6-bit values of each word, one per byte, in order.
        const __m256i firstAndThird = _mm256_mulhi_epu16(
            _mm256_and_si256(words, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
        const __m256i secondAndFourth = _mm256_mullo_epi16(
            _mm256_and_si256(words, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(firstAndThird, secondAndFourth);
        // Classes: 13 for 0-25, 0 for 26-51, 1-10 for 52-61, 11 for 62, 12 for 63.
        __m256i classes = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        const __m256i upper = _mm256_cmpgt_epi8(_mm256_set1_epi8(26), values);
        classes = _mm256_or_si256(classes, _mm256_and_si256(upper, _mm256_set1_epi8(13)));
        const __m256i text = _mm256_add_epi8(_mm256_shuffle_epi8(offsets, classes), values);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), text);
    }
    return out;
}

#endif

} // namespace

qsizetype size(qsizetype bytes)
{
    return (bytes + 2) / 3 * 4;
}

char* write(const uchar* in, qsizetype bytes, char* out)
{
    const uchar* const end = in + bytes;
    const uchar* const whole = in + bytes / 3 * 3;
#if defined(__x86_64__)
    if (hasWideVectors())
        out = writeWideGroups(in, end, out);
#endif
    out = writeWholeGroups(in, whole, out);
    const qsizetype rest = bytes % 3;
    if (rest == 0)
        return out;
    const uint bits = uint(in[0]) << 16 | (rest == 2 ? uint(in[1]) << 8 : 0u);
    out[0] = alphabet[bits >> 18];
    out[1] = alphabet[(bits >> 12) & 0x3f];
    out[2] = rest == 2 ? alphabet[(bits >> 6) & 0x3f] : '=';
    out[3] = '=';
    return out + 4;
}

} // namespace Base64Text
