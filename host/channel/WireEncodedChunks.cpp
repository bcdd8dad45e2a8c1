/*
 * Builds chunk texts from a template: shapeOf() has the JSON writer render the unchanging members
 * once, and encodedChunks() copies those stretches around the three values that differ per chunk.
 * Each text's size is summed before it is written, so the sum and the writing loop must cover the
 * same parts. The key order, slicing and number format must also stay in step with chunks() and
 * encode(), or the texts stop being identical.
 */
#include "host/channel/Wire.h"

#include "host/channel/Base64Text.h"

#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace Wire {

namespace {

// Copies the text to `out` and returns the position after it. There is no bounds check: the caller
// must have sized the buffer.
char* put(char* out, QByteArrayView text)
{
    std::memcpy(out, text.data(), size_t(text.size()));
    return out + text.size();
}

// A chunk frame's text cut around its three changing members: everything before "data", between
// "data" and "index", between "index" and "last", and after "last". The head's members are
// written once, by the same writer as encode(), in the order encode() gives all keys.
struct Shape
{
    // Four stretches of fixed text, commas between members included.
    std::array<QByteArray, 4> fixed;
    // Which changing member follows each stretch, in key order.
    std::array<int, 3> order{};
};

enum Member
{
    dataMember,
    indexMember,
    lastMember,
};

Shape shapeOf(const QJsonObject& head, int negotiated)
{
    // The three placeholders only bring their keys into the sorted key list; their values are
    // never written. Inserting them also overrides members of the same name in the head, as
    // chunks() does.
    QJsonObject all = head;
    all.insert(QLatin1String("data"), QString());
    all.insert(QLatin1String("index"), 0);
    all.insert(QLatin1String("last"), false);
    all.insert(QLatin1String("v"), negotiated);
    Shape shape;
    int stretch = 0;
    const QStringList keys = all.keys();
    for (qsizetype at = 0; at < keys.size(); ++at) {
        const QString& key = keys[at];
        // The comma joins the stretch being filled, even when a changing member follows. A head of
        // {"type":"file"} at version 1 gives the stretches "{", ",", "," and
        // ",\"type\":\"file\",\"v\":1}".
        if (at > 0)
            shape.fixed[size_t(stretch)] += ',';
        if (key == QLatin1String("data") || key == QLatin1String("index") ||
            key == QLatin1String("last")) {
            shape.order[size_t(stretch)] = key == QLatin1String("data")    ? dataMember
                                           : key == QLatin1String("index") ? indexMember
                                                                           : lastMember;
            ++stretch;
            continue;
        }
        // Renders the member as an object of its own and strips the braces, so escaping matches
        // encode(): {"v":1} is 7 bytes, of which the middle 5 are kept.
        const QByteArray member =
            QJsonDocument(QJsonObject{{key, all.value(key)}}).toJson(QJsonDocument::Compact);
        shape.fixed[size_t(stretch)] += QByteArrayView(member).sliced(1, member.size() - 2);
    }
    shape.fixed[0].prepend('{');
    shape.fixed[3] += '}';
    return shape;
}

} // namespace

QList<QByteArray> encodedChunks(const QByteArray& payload, const QJsonObject& head, qsizetype max,
                                int negotiated, QList<QByteArray> reuse)
{
    Q_ASSERT(max > 0);
    const Shape shape = shapeOf(head, negotiated);
    qsizetype fixedSize = 0;
    for (const QByteArray& stretch : shape.fixed)
        fixedSize += stretch.size();
    constexpr QByteArrayView dataKey = "\"data\":\"";
    constexpr QByteArrayView indexKey = "\"index\":";
    constexpr QByteArrayView lastKey = "\"last\":";

    const qsizetype count = payload.isEmpty() ? 1 : (payload.size() + max - 1) / max;
    const auto* bytes = reinterpret_cast<const uchar*>(payload.constData());
    QList<QByteArray> texts;
    texts.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype from = index * max;
        // The last slice may be shorter, and for an empty payload it is 0 bytes long.
        const qsizetype slice = std::min(max, payload.size() - from);
        const bool last = index + 1 == count;
        std::array<char, 24> digits{};
        const char* digitsEnd = std::to_chars(digits.begin(), digits.end(), index).ptr;
        const QByteArrayView number(digits.data(), digitsEnd - digits.data());
        const QByteArrayView flag = last ? QByteArrayView("true") : QByteArrayView("false");

        // The lone 1 is the quote that closes the Base64 text; the opening one is part of dataKey.
        const qsizetype size = fixedSize + dataKey.size() + Base64Text::size(slice) + 1 +
                               indexKey.size() + number.size() + lastKey.size() + flag.size();
        QByteArray text;
        // A text someone else still holds is left alone. The list itself must be moved in for
        // reuse to happen: indexing a list still shared with the caller detaches it, which makes
        // both lists hold every text.
        if (index < reuse.size() && reuse[index].isDetached())
            text = std::move(reuse[index]);
        text.resize(size);
        char* out = text.data();
        for (size_t stretch = 0; stretch < shape.fixed.size(); ++stretch) {
            out = put(out, shape.fixed[stretch]);
            // Four stretches enclose three members, so nothing follows the last stretch and order
            // has no entry for it.
            if (stretch == shape.order.size())
                break;
            switch (shape.order[stretch]) {
            case dataMember:
                out = put(out, dataKey);
                out = Base64Text::write(bytes + from, slice, out);
                *out++ = '"';
                break;
            case indexMember:
                out = put(out, indexKey);
                out = put(out, number);
                break;
            default:
                out = put(out, lastKey);
                out = put(out, flag);
                break;
            }
        }
        Q_ASSERT(out == text.constData() + text.size());
        texts.append(std::move(text));
    }
    return texts;
}

QJsonObject unencoded(const QByteArray& text)
{
    // A text that does not parse gives an empty object, not an exception.
    QJsonObject frame = QJsonDocument::fromJson(text).object();
    frame.remove(QLatin1String("v"));
    return frame;
}

} // namespace Wire
