/*
 * Builds a shared item, converts it to and from JSON, and decides whether it belongs to a given
 * sign-in. Writing leaves out optional fields that are not set, and reading is strict: one wrong
 * field discards the whole drop. The owner that survives this round trip is what claim() judges
 * by.
 */
#include "client/stores/SharedDrop.h"

#include "client/stores/StoredTime.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Missing and null read as absent; any other value that is not a string spoils the record.
bool readOptionalText(const QJsonObject& object, const QString& key, std::optional<QString>& result)
{
    // The return value tells whether the record is still valid, not whether a text was found; for
    // an absent key `result` stays untouched.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    result = value.toString();
    return true;
}

} // namespace

SharedDrop SharedDrop::make(QString text, QStringList files, std::optional<QString> chat,
                            std::optional<QString> project, std::optional<SignIn> owner,
                            QDateTime created)
{
    // The values follow the field order of the struct, where `created` comes second, not the order
    // of the parameters.
    return SharedDrop{TextRules::newUuid(), std::move(created), std::move(text), std::move(files),
                      std::move(chat),      std::move(project), std::move(owner)};
}

SharedDrop::Claim SharedDrop::claim(const SignIn& signIn) const
{
    if (!owner)
        return Claim::Ask;
    // An account counts only together with its origin: the same account text on another server is
    // Gone.
    if (owner->origin != signIn.origin)
        return Claim::Gone;
    return owner->account == signIn.account ? Claim::Mine : Claim::Gone;
}

QByteArray SharedDrop::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("created"), StoredTime::toJson(created)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("files"), QJsonArray::fromStringList(files)}};
    if (chat)
        object.insert(QStringLiteral("chat"), *chat);
    if (project)
        object.insert(QStringLiteral("project"), *project);
    if (owner)
        object.insert(QStringLiteral("owner"), owner->toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<SharedDrop> SharedDrop::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue files = object.value(QStringLiteral("files"));
    const std::optional<QDateTime> created =
        StoredTime::fromJson(object.value(QStringLiteral("created")));
    if (!id.isString() || !TextRules::isUuid(id.toString()) || !created || !text.isString() ||
        !files.isArray())
        return std::nullopt;

    // The id is stored in canonical form whatever the spelling in the file, because ShareBox
    // compares it with the folder name and builds paths from it.
    SharedDrop drop{TextRules::uuidText(id.toString()), *created, text.toString(), {}, {}, {}, {}};
    for (const QJsonValue& file : files.toArray()) {
        if (!file.isString())
            return std::nullopt;
        drop.files.append(file.toString());
    }
    if (!readOptionalText(object, QStringLiteral("chat"), drop.chat) ||
        !readOptionalText(object, QStringLiteral("project"), drop.project))
        return std::nullopt;
    const QJsonValue owner = object.value(QStringLiteral("owner"));
    // No owner leads claim() to Ask. A malformed owner rejects the drop instead, so damage is not
    // mistaken for an item made while signed out.
    if (!owner.isUndefined() && !owner.isNull()) {
        drop.owner = SignIn::fromJson(owner);
        if (!drop.owner)
            return std::nullopt;
    }
    return drop;
}
