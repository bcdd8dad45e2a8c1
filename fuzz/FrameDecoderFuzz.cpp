// Any text Vudi might send goes through the frame decoder, with and without a negotiated
// version. It must either refuse it with one of the codec's reasons or return a frame that
// encodes again and decodes to the same type and chat.
#include "host/channel/Wire.h"

#include <QJsonObject>
#include <cstdint>
#include <cstdlib>

namespace {

bool knownReason(const QString& reason)
{
    return reason == QLatin1String("frame_too_large") || reason == QLatin1String("bad_json") ||
           reason == QLatin1String("unknown_type") ||
           reason == QLatin1String("unsupported_protocol") || reason == QLatin1String("bad_frame");
}

void check(const QString& text, std::optional<int> negotiated)
{
    QJsonObject frame;
    try {
        frame = Wire::decode(text, negotiated);
    } catch (const Wire::Refused& refused) {
        if (!knownReason(refused.code()))
            std::abort();
        return;
    }
    if (!Wire::fromVudi().contains(frame.value(QLatin1String("type")).toString()))
        std::abort();

    QString again;
    try {
        again = Wire::encode(frame, Wire::protocolVersion);
    } catch (const Wire::Refused& refused) {
        // Escapes may make the text longer than what came in.
        if (refused.code() != QLatin1String("frame_too_large"))
            std::abort();
        return;
    }
    const QJsonObject back = Wire::decode(again, Wire::protocolVersion);
    if (back.value(QLatin1String("type")) != frame.value(QLatin1String("type")) ||
        back.value(QLatin1String("chatId")) != frame.value(QLatin1String("chatId")))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(text, std::nullopt);
    check(text, Wire::protocolVersion);
    return 0;
}
