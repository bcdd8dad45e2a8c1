/*
 * Collects a command's frames under its id, checks the gathered list again with each new frame,
 * and on the last one decodes and parses the whole. An entry stays in the map only while more
 * pieces are awaited; a refusal or the last piece removes it.
 */
#include "host/voda/CommandChunks.h"

#include "host/voda/FrameFields.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace {

using FrameFields::integer;

// Two frames that both lack a whole-number generation count as equal.
bool sameGeneration(const QJsonObject& a, const QJsonObject& b)
{
    return integer(a.value(QLatin1String("generation"))) ==
           integer(b.value(QLatin1String("generation")));
}

} // namespace

QString CommandChunks::outOfOrder()
{
    return QStringLiteral("The prompt's chunks arrived out of order.");
}

QString CommandChunks::notJson()
{
    return QStringLiteral("The prompt is not JSON.");
}

CommandChunks::Outcome CommandChunks::take(const QJsonObject& frame, const QString& chatId,
                                           const QString& commandId)
{
    const std::optional<qint64> index = integer(frame.value(QLatin1String("index")));
    // Index 0 starts afresh, discarding pieces held under the same id.
    Gathered gathered = index == 0 ? Gathered() : m_chunks.value(commandId);
    gathered.chunks.append(frame);
    gathered.total += frame.value(QLatin1String("data")).toString().size();
    const QList<QJsonObject>& list = gathered.chunks;

    // The list already includes this frame: with two pieces held, only index 2 fits, as 2 == 3 -
    // 1. A repeated 1 or a skipped-to 3 is refused.
    bool accepted = index && *index == list.size() - 1 && gathered.total <= maxBase64;
    for (const QJsonObject& chunk : list) {
        if (!accepted)
            break;
        accepted = sameGeneration(chunk, frame) &&
                   chunk.value(QLatin1String("chatId")).toString() == chatId &&
                   chunk.value(QLatin1String("chatId")).isString();
    }
    if (!accepted) {
        // Later pieces of this command are then refused too, until one with index 0 restarts it.
        m_chunks.remove(commandId);
        return Refused{outOfOrder()};
    }

    if (frame.value(QLatin1String("last")).toBool(false) != true) {
        m_chunks.insert(commandId, gathered);
        return Waiting{};
    }

    // Removed before decoding, so a failure below leaves nothing behind.
    m_chunks.remove(commandId);
    QByteArray joined;
    for (const QJsonObject& chunk : list) {
        // A piece that is not Base64 would silently drop part of the prompt.
        const auto decoded =
            QByteArray::fromBase64Encoding(chunk.value(QLatin1String("data")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return Refused{notJson()};
        // Pieces are decoded one by one, as each may end in its own padding, and parsed only once
        // joined, as a cut may fall inside a character.
        joined += *decoded;
    }
    const QJsonDocument document = QJsonDocument::fromJson(joined);
    if (!document.isObject())
        return Refused{notJson()};
    return Whole{document.object()};
}
