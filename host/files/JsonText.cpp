/*
 * Writes JSON values by appending to the caller's buffer, copying stretches of ordinary characters
 * whole and stopping only for those that need an escape. Separators and brackets between values
 * are left to the caller.
 */
#include "host/files/JsonText.h"

#include <array>
#include <charconv>

namespace {

bool plain(char16_t unit)
{
    return unit >= 0x20 && unit != u'"' && unit != u'\\';
}

// The escape of a character that cannot stand as itself in a JSON string.
void appendEscaped(QByteArray& out, char16_t unit)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.append('\\');
    switch (unit) {
    case u'"':
        out.append('"');
        break;
    case u'\\':
        out.append('\\');
        break;
    case u'\b':
        out.append('b');
        break;
    case u'\f':
        out.append('f');
        break;
    case u'\n':
        out.append('n');
        break;
    case u'\r':
        out.append('r');
        break;
    case u'\t':
        out.append('t');
        break;
    default:
        out.append("u00");
        out.append(hex[unit >> 4]);
        out.append(hex[unit & 0xF]);
    }
}

} // namespace

namespace JsonText {

void appendString(QByteArray& out, const QString& text)
{
    out.append('"');
    // Everything before this index is already in `out`. For a"b the quote at 1 writes a, moves
    // this to 2 and adds the escape; the final flush writes b.
    qsizetype plainFrom = 0;
    // Runs end at ASCII characters or at the end of the text, so converting them separately cannot
    // split a surrogate pair.
    const auto flushPlain = [&](qsizetype to) {
        if (to > plainFrom)
            out.append(QStringView(text).mid(plainFrom, to - plainFrom).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (plain(unit))
            continue;
        flushPlain(i);
        plainFrom = i + 1;
        appendEscaped(out, unit);
    }
    flushPlain(text.size());
    out.append('"');
}

void appendAsciiString(QByteArray& out, QByteArrayView ascii)
{
    out.append('"');
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        const char16_t unit = char16_t(uchar(ascii[i]));
        if (plain(unit))
            continue;
        out.append(ascii.sliced(plainFrom, i - plainFrom));
        plainFrom = i + 1;
        appendEscaped(out, unit);
    }
    // After an escape in last place plainFrom equals the size, which sliced() accepts and answers
    // with an empty view.
    out.append(ascii.sliced(plainFrom));
    out.append('"');
}

void appendInteger(QByteArray& out, qint64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), written.ptr - digits.data());
}

} // namespace JsonText
