/*
 * Turns a session's record into compact JSON and back. encode() leaves out optional fields that
 * are unset, and decode() reads the same keys, so a new field has to be added to both. A missing
 * or mistyped required value throws Malformed, which decode() turns into no record at all rather
 * than a half-filled one. The start time is kept as seconds since 2001, with two static functions
 * converting to and from QDateTime.
 */
#include "host/session/SessionMeta.h"

#include "host/signing/Sha256Hex.h"
#include "host/store/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

using namespace StrictJson;

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceMillis = 978307200000;

double number(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        throw Malformed();
    return value.toDouble();
}

// Standard alphabet with padding, nothing else.
QByteArray base64(const QJsonValue& value)
{
    const QByteArray encoded = text(value).toLatin1();
    // Qt accepts input without its padding, so this length check is what rejects it: "QQ" fails
    // here, while "QQ==" passes and decodes to the one byte "A".
    if (encoded.size() % 4 != 0)
        throw Malformed();
    // The abort flag makes Qt fail on a foreign character instead of skipping it.
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Malformed();
    return std::move(*decoded);
}

QJsonObject encodeCommand(const SessionMeta::Command& command)
{
    QJsonObject json{
        {QStringLiteral("id"), command.id},
        {QStringLiteral("givenToPi"), command.givenToPi},
        {QStringLiteral("marker"), command.marker},
    };
    // Unset fields are omitted, not written as null, so decodeCommand() finds them absent and
    // leaves them alone.
    if (command.outcome)
        json.insert(QStringLiteral("outcome"), *command.outcome);
    if (command.generation)
        json.insert(QStringLiteral("generation"), *command.generation);
    if (command.voda)
        json.insert(QStringLiteral("voda"), *command.voda);
    return json;
}

// Starts from a default Command and overwrites the three required fields; an optional one that is
// present must still have the right type, or the whole record is refused.
SessionMeta::Command decodeCommand(const QJsonValue& value)
{
    const QJsonObject json = object(value);
    SessionMeta::Command command;
    command.id = text(required(json, QStringLiteral("id")));
    command.givenToPi = flag(required(json, QStringLiteral("givenToPi")));
    command.marker = flag(required(json, QStringLiteral("marker")));
    if (const auto outcome = optional(json, QStringLiteral("outcome")))
        command.outcome = text(*outcome);
    if (const auto generation = optional(json, QStringLiteral("generation")))
        command.generation = integer(*generation);
    if (const auto voda = optional(json, QStringLiteral("voda")))
        command.voda = text(*voda);
    return command;
}

} // namespace

SessionMeta::Replica SessionMeta::Replica::empty()
{
    // Offset 0 goes with the digest of zero bytes, not with an empty string, so it can be compared
    // like the digest of any other prefix.
    return {0, 0, sha256Hex({})};
}

double SessionMeta::secondsSince2001(const QDateTime& time)
{
    // For example, 1.5 s into 2001 is 978307201500 ms since 1970; less 978307200000 that leaves
    // 1500, so 1.5.
    return double(time.toMSecsSinceEpoch() - referenceMillis) / 1000.0;
}

QDateTime SessionMeta::dateSince2001(double seconds)
{
    // The reverse: 1.5 becomes 978307201500 ms. When utcTime() gives nothing, the result is an
    // invalid QDateTime, which decode() tests for.
    return StrictJson::utcTime(double(referenceMillis) + seconds * 1000.0).value_or(QDateTime());
}

QByteArray SessionMeta::encode() const
{
    QJsonObject json;
    if (format)
        json.insert(QStringLiteral("format"), *format);
    json.insert(QStringLiteral("chatId"), chatId);
    json.insert(QStringLiteral("workspaceId"), workspaceId);
    json.insert(QStringLiteral("cwd"), cwd);
    if (cwdId)
        json.insert(QStringLiteral("cwdId"), *cwdId);
    json.insert(QStringLiteral("mode"), mode);
    if (worktree)
        json.insert(QStringLiteral("worktree"), QJsonObject{
                                                    {QStringLiteral("path"), worktree->path},
                                                    {QStringLiteral("branch"), worktree->branch},
                                                    {QStringLiteral("base"), worktree->base},
                                                });
    json.insert(QStringLiteral("tavro"), tavro);
    json.insert(QStringLiteral("server"), server);
    json.insert(QStringLiteral("deviceId"), deviceId);
    json.insert(QStringLiteral("generation"), generation);
    if (startTree)
        json.insert(QStringLiteral("startTree"), *startTree);
    json.insert(QStringLiteral("startedAt"), startedAt);
    json.insert(QStringLiteral("replica"), QJsonObject{
                                               {QStringLiteral("generation"), replica.generation},
                                               {QStringLiteral("offset"), replica.offset},
                                               {QStringLiteral("sha256"), replica.sha256},
                                           });
    // The config is raw bytes and JSON strings hold text, so it travels as padded Base64, the form
    // base64() insists on.
    if (config)
        json.insert(QStringLiteral("config"), QString::fromLatin1(config->toBase64()));
    QJsonArray list;
    for (const Command& command : commands)
        list.append(encodeCommand(command));
    // Written even when empty, since decode() requires the key.
    json.insert(QStringLiteral("commands"), list);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<SessionMeta> SessionMeta::decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    // Also catches a parse error, for which fromJson() gives a null document.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    try {
        SessionMeta meta;
        if (const auto format = optional(top, QStringLiteral("format")))
            meta.format = integer(*format);
        meta.chatId = text(required(top, QStringLiteral("chatId")));
        meta.workspaceId = text(required(top, QStringLiteral("workspaceId")));
        meta.cwd = text(required(top, QStringLiteral("cwd")));
        if (const auto cwdId = optional(top, QStringLiteral("cwdId")))
            meta.cwdId = text(*cwdId);
        meta.mode = text(required(top, QStringLiteral("mode")));
        // A worktree may be missing, but one that is there needs all three parts.
        if (const auto worktree = optional(top, QStringLiteral("worktree"))) {
            const QJsonObject json = object(*worktree);
            meta.worktree = Worktree{
                text(required(json, QStringLiteral("path"))),
                text(required(json, QStringLiteral("branch"))),
                text(required(json, QStringLiteral("base"))),
            };
        }
        meta.tavro = flag(required(top, QStringLiteral("tavro")));
        meta.server = text(required(top, QStringLiteral("server")));
        meta.deviceId = text(required(top, QStringLiteral("deviceId")));
        meta.generation = integer(required(top, QStringLiteral("generation")));
        if (const auto startTree = optional(top, QStringLiteral("startTree")))
            meta.startTree = text(*startTree);
        meta.startedAt = number(required(top, QStringLiteral("startedAt")));
        // A finite number can still lie beyond what a date can hold, such as 1e300, so the
        // conversion is tried here and only its validity used.
        if (!dateSince2001(meta.startedAt).isValid())
            throw Malformed();
        const QJsonObject replica = object(required(top, QStringLiteral("replica")));
        meta.replica.generation = integer(required(replica, QStringLiteral("generation")));
        meta.replica.offset = integer(required(replica, QStringLiteral("offset")));
        meta.replica.sha256 = text(required(replica, QStringLiteral("sha256")));
        if (const auto config = optional(top, QStringLiteral("config")))
            meta.config = base64(*config);
        const QJsonValue commands = required(top, QStringLiteral("commands"));
        if (!commands.isArray())
            throw Malformed();
        // Appended in array order, the order encode() wrote; one malformed command rejects the
        // whole record.
        for (const QJsonValue& command : commands.toArray())
            meta.commands.append(decodeCommand(command));
        return meta;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}
