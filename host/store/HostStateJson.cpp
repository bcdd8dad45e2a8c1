/*
 * Converts the host state to compact JSON and back. Encoding writes the required keys even when
 * their values are empty and leaves out absent optional ones. Decoding reads the same keys through
 * the StrictJson helpers, and a Malformed thrown at any depth ends in an empty result, so a caller
 * gets a whole state or none. A key added to one direction must be added to the other, and as
 * optional if files written earlier are to stay readable.
 */
#include "host/store/HostStateJson.h"

#include "host/store/StrictJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using namespace StrictJson;

// Times are stored as whole milliseconds since 1970 in UTC: one second past the epoch is 1000.
// time() is the reverse.
QJsonValue millis(const QDateTime& time)
{
    return QJsonValue(time.toMSecsSinceEpoch());
}

QJsonObject encodeFolder(const HostState::Folder& folder)
{
    QJsonObject object{
        {QStringLiteral("id"), folder.id},
        {QStringLiteral("path"), folder.path},
        {QStringLiteral("name"), folder.name},
        {QStringLiteral("appControl"), folder.appControl},
        {QStringLiteral("tavroDelegation"), folder.tavroDelegation},
    };
    // JSON has no byte type, so the bookmark is stored as Base64 text, which bytes() turns back.
    if (folder.bookmark)
        object.insert(QStringLiteral("bookmark"), QString::fromLatin1(folder.bookmark->toBase64()));
    if (folder.canonicalId)
        object.insert(QStringLiteral("canonicalId"), *folder.canonicalId);
    return object;
}

// Writes only the withdrawals that are pending; a denial without any becomes an empty object,
// which decodeDenial() reads back as the same empty denial.
QJsonObject encodeDenial(const HostState::Denial& denial)
{
    QJsonObject object;
    if (denial.app)
        object.insert(QStringLiteral("app"), *denial.app);
    if (denial.tavro)
        object.insert(QStringLiteral("tavro"), *denial.tavro);
    if (denial.forget)
        object.insert(QStringLiteral("forget"), *denial.forget);
    return object;
}

QByteArray bytes(const QJsonValue& value)
{
    // Without the abort flag Qt would skip invalid characters and return damaged bytes as if they
    // were good.
    auto decoded = QByteArray::fromBase64Encoding(text(value).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw Malformed();
    return std::move(*decoded);
}

QDateTime time(const QJsonValue& value)
{
    if (!value.isDouble())
        throw Malformed();
    // A number that utcTime() cannot turn into a date rejects the whole record rather than giving
    // an invalid time.
    const std::optional<QDateTime> result = utcTime(value.toDouble());
    if (!result)
        throw Malformed();
    return *result;
}

// One missing or malformed required key gives up the entire state, not just this folder. The
// optional two stay unset when their keys are absent.
HostState::Folder decodeFolder(const QJsonObject& json)
{
    HostState::Folder folder;
    folder.id = text(required(json, QStringLiteral("id")));
    folder.path = text(required(json, QStringLiteral("path")));
    folder.name = text(required(json, QStringLiteral("name")));
    folder.appControl = flag(required(json, QStringLiteral("appControl")));
    folder.tavroDelegation = flag(required(json, QStringLiteral("tavroDelegation")));
    if (const auto bookmark = optional(json, QStringLiteral("bookmark")))
        folder.bookmark = bytes(*bookmark);
    if (const auto canonicalId = optional(json, QStringLiteral("canonicalId")))
        folder.canonicalId = text(*canonicalId);
    return folder;
}

// The counters stay optional on the way in, because HostState::Folder::counting() tests their
// presence: reading an absent one as 0 would withdraw a grant.
HostState::Denial decodeDenial(const QJsonObject& json)
{
    HostState::Denial denial;
    if (const auto app = optional(json, QStringLiteral("app")))
        denial.app = integer(*app);
    if (const auto tavro = optional(json, QStringLiteral("tavro")))
        denial.tavro = integer(*tavro);
    if (const auto forget = optional(json, QStringLiteral("forget")))
        denial.forget = integer(*forget);
    return denial;
}

} // namespace

QByteArray HostStateJson::encode(const HostState& state)
{
    QJsonArray folders;
    for (const HostState::Folder& folder : state.folders)
        folders.append(encodeFolder(folder));
    // HostPaths::save() passes a state whose key and tokens are cleared. Their keys are still
    // written, since decode() requires them.
    QJsonObject json{
        {QStringLiteral("server"), state.server},
        {QStringLiteral("installationKey"), QString::fromLatin1(state.installationKey.toBase64())},
        {QStringLiteral("deviceId"), state.deviceId},
        {QStringLiteral("deviceName"), state.deviceName},
        {QStringLiteral("account"),
         QJsonObject{
             {QStringLiteral("id"), state.account.id},
             {QStringLiteral("email"), state.account.email},
             {QStringLiteral("name"), state.account.name},
         }},
        {QStringLiteral("accessToken"), state.accessToken},
        {QStringLiteral("accessExpiresAt"), millis(state.accessExpiresAt)},
        {QStringLiteral("refreshToken"), state.refreshToken},
        {QStringLiteral("folders"), folders},
    };
    if (state.confirmedAt)
        json.insert(QStringLiteral("confirmedAt"), millis(*state.confirmedAt));
    // Zero is the default that decode() leaves in place, so leaving it out loses nothing.
    if (state.skew.count() != 0)
        json.insert(QStringLiteral("skew"), qint64(state.skew.count()));
    // An empty map is written as an empty object and comes back as an empty map, which compares
    // unequal to an absent one.
    if (state.denied) {
        QJsonObject denied;
        for (auto entry = state.denied->cbegin(); entry != state.denied->cend(); ++entry)
            denied.insert(entry.key(), encodeDenial(entry.value()));
        json.insert(QStringLiteral("denied"), denied);
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

std::optional<HostState> HostStateJson::decode(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Bytes that fail to parse give a null document, which is not an object either, so this one
    // test covers both cases.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject top = document.object();
    try {
        // Filled step by step but returned only at the end, so a failure halfway discards what was
        // read so far.
        HostState state;
        state.server = text(required(top, QStringLiteral("server")));
        state.installationKey = bytes(required(top, QStringLiteral("installationKey")));
        state.deviceId = text(required(top, QStringLiteral("deviceId")));
        state.deviceName = text(required(top, QStringLiteral("deviceName")));
        const QJsonObject account = object(required(top, QStringLiteral("account")));
        state.account.id = text(required(account, QStringLiteral("id")));
        state.account.email = text(required(account, QStringLiteral("email")));
        state.account.name = text(required(account, QStringLiteral("name")));
        state.accessToken = text(required(top, QStringLiteral("accessToken")));
        state.accessExpiresAt = time(required(top, QStringLiteral("accessExpiresAt")));
        state.refreshToken = text(required(top, QStringLiteral("refreshToken")));
        if (const auto confirmedAt = optional(top, QStringLiteral("confirmedAt")))
            state.confirmedAt = time(*confirmedAt);
        const QJsonValue folders = required(top, QStringLiteral("folders"));
        if (!folders.isArray())
            throw Malformed();
        // Appending in array order keeps the folders in the order in which they were saved.
        for (const QJsonValue& folder : folders.toArray())
            state.folders.append(decodeFolder(object(folder)));
        if (const auto denied = optional(top, QStringLiteral("denied"))) {
            QMap<QString, HostState::Denial> denials;
            const QJsonObject entries = object(*denied);
            // The keys are folder ids, the same ones HostState::counting() looks up. An entry
            // whose folder is not in the list is kept and does not make the record malformed.
            for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry)
                denials.insert(entry.key(), decodeDenial(object(entry.value())));
            state.denied = denials;
        }
        // The offset is in milliseconds and may be negative: -1500 means that Vudi's clock is 1.5
        // seconds behind this computer's.
        if (const auto skew = optional(top, QStringLiteral("skew")))
            state.skew = std::chrono::milliseconds(integer(*skew));
        return state;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}
