#pragma once

#include "host/channel/WireRefused.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// The codec of the device channel: one JSON object per WebSocket text message. It keeps no
// state and does no input or output.
namespace Wire {

inline constexpr int protocolVersion = 1;
// The largest frame, in bytes of UTF-8 JSON text, in both directions.
inline constexpr qsizetype maxFrameBytes = 0x80000;
// The largest payload slice of one chunk frame; its Base64 leaves room for the other fields.
inline constexpr qsizetype maxChunkBytes = 0x50000;

// The WebSocket close codes Vudi sends the host.
enum class Close : int
{
    revoked = 4001,
    replaced = 4002,
    updateRequired = 4003,
    featureDisabled = 4004,
    tokenExpired = 4005,
};

// The frame types Vudi may send.
const QSet<QString>& fromVudi();

// Present and 1 to 128 characters: an ASCII letter or digit, then letters, digits, "_", ".",
// ":" or "-".
bool validId(const std::optional<QString>& id);

// The frame with "v" set to `negotiated`, as compact JSON with sorted keys and "/" unescaped.
// Throws Refused "frame_too_large" above maxFrameBytes.
QString encode(QJsonObject frame, int negotiated);

// One received text as a frame, checked in this order: size, JSON object, type, version,
// chat id. `negotiated` is absent while no version is agreed. Throws Refused.
QJsonObject decode(const QString& text, std::optional<int> negotiated);

// The payload cut into slices of at most `max` bytes (an empty payload gives one empty slice),
// each a copy of `head` with "index", "last" and "data" (standard Base64) set.
QList<QJsonObject> chunks(const QByteArray& payload, const QJsonObject& head, qsizetype max);

// What encode(frame, negotiated) gives for each frame of chunks(payload, head, max), as UTF-8,
// byte for byte, without a JSON object per frame: each text is written into a buffer of its
// exact size, the Base64 in place. A text over maxFrameBytes is returned as it is. Texts given
// back in `reuse` that nothing else holds are filled again instead of fresh memory.
QList<QByteArray> encodedChunks(const QByteArray& payload, const QJsonObject& head, qsizetype max,
                                int negotiated, QList<QByteArray> reuse = {});

// A text that encode() or encodedChunks() gave, back as the frame that was encoded ("v" taken
// out again).
QJsonObject unencoded(const QByteArray& text);

} // namespace Wire
