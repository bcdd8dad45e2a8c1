/*
 * Converts channel frames to JSON text and back. Outgoing, chunks() splits a payload into frame
 * objects and encode() stamps a frame with the version and renders it. Incoming, decode() runs a
 * text through its checks and throws Refused at the first that fails, so a caller gets a whole
 * accepted frame or none. Only the envelope is checked: fields other than "type", "v" and "chatId"
 * pass through unexamined.
 */
#include "host/channel/Wire.h"

#include "client/api/JsonInteger.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

namespace Wire {

namespace {

// Types accepted at any positive version, so that an older or newer Vudi can still say why it
// will not talk to this host.
bool anyVersion(const QString& type)
{
    return type == QLatin1String("hello.ack") || type == QLatin1String("update_required") ||
           type == QLatin1String("error");
}

} // namespace

const QSet<QString>& fromVudi()
{
    static const QSet<QString> types = {
        QStringLiteral("hello.ack"),      QStringLiteral("update_required"),
        QStringLiteral("error"),          QStringLiteral("replicate.ack"),
        QStringLiteral("session.resume"), QStringLiteral("flow"),
        QStringLiteral("rpc.req"),        QStringLiteral("rpc.res"),
        QStringLiteral("prompt.ack"),     QStringLiteral("command"),
        QStringLiteral("answer"),         QStringLiteral("stop"),
        QStringLiteral("controller"),     QStringLiteral("release"),
        QStringLiteral("reconfigure"),    QStringLiteral("vudi_restarting"),
        QStringLiteral("auth.ack"),       QStringLiteral("update.hold"),
    };
    return types;
}

bool validId(const std::optional<QString>& id)
{
    // Anchored as a whole: a plain "$" would also match before a trailing newline.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_.:-]{0,127}")));
    return id && pattern.match(*id).hasMatch();
}

QString encode(QJsonObject frame, int negotiated)
{
    // The frame came in by value, so the caller's object keeps its own "v"; one already present in
    // the copy is overwritten.
    frame.insert(QLatin1String("v"), negotiated);
    // QJsonObject keeps its keys sorted and the writer leaves "/" as it is.
    const QByteArray text = QJsonDocument(frame).toJson(QJsonDocument::Compact);
    if (text.size() > maxFrameBytes)
        throw Refused(QStringLiteral("frame_too_large"));
    return QString::fromUtf8(text);
}

QJsonObject decode(const QString& text, std::optional<int> negotiated)
{
    // The limit counts UTF-8 bytes, not QString's UTF-16 units: "€" is one unit but three bytes.
    // Measuring first also keeps an oversized text away from the parser.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() > maxFrameBytes)
        throw Refused(QStringLiteral("frame_too_large"));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw Refused(QStringLiteral("bad_json"));
    const QJsonObject frame = document.object();

    const QJsonValue type = frame.value(QLatin1String("type"));
    if (!type.isString() || !fromVudi().contains(type.toString()))
        throw Refused(QStringLiteral("unknown_type"));

    const std::optional<qint64> version = jsonInteger(frame.value(QLatin1String("v")));
    // Zero and negative versions are refused even for the types anyVersion() lets through.
    if (!version || *version <= 0)
        throw Refused(QStringLiteral("unsupported_protocol"));
    // Until a version is agreed, protocolVersion stands in for it: a "flow" with "v" 2 is then
    // refused, while an "error" with "v" 2 passes.
    if (!anyVersion(type.toString()) && *version != negotiated.value_or(protocolVersion))
        throw Refused(QStringLiteral("unsupported_protocol"));

    const auto chatId = frame.constFind(QLatin1String("chatId"));
    // The chat id may be absent, but a present one must be a valid string, so an explicit null is
    // refused.
    if (chatId != frame.constEnd() && (!chatId->isString() || !validId(chatId->toString())))
        throw Refused(QStringLiteral("bad_frame"));
    return frame;
}

QList<QJsonObject> chunks(const QByteArray& payload, const QJsonObject& head, qsizetype max)
{
    Q_ASSERT(max > 0);
    // Division rounded up: 10 bytes with a max of 4 give (10 + 3) / 4 = 3 slices, of 4, 4 and 2
    // bytes. An empty payload still gets one frame, so there is a frame with "last" set.
    const qsizetype count = payload.isEmpty() ? 1 : (payload.size() + max - 1) / max;
    QList<QJsonObject> frames;
    frames.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        QJsonObject frame = head;
        frame.insert(QLatin1String("index"), index);
        frame.insert(QLatin1String("last"), index + 1 == count);
        frame.insert(QLatin1String("data"),
                     QString::fromLatin1(payload.mid(index * max, max).toBase64()));
        frames.append(frame);
    }
    return frames;
}

} // namespace Wire
