/*
 * Writes a sign-in's targets as compact JSON and reads them back in the same order. The owner and
 * the elements are converted by their own types, and one that fails to read voids the whole list.
 */
#include "client/stores/ShareTargets.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray ShareTargets::toJson() const
{
    QJsonArray array;
    for (const ShareTarget& target : targets)
        array.append(target.toJson());
    const QJsonObject object{{QStringLiteral("owner"), owner.toJson()},
                             {QStringLiteral("targets"), array}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ShareTargets> ShareTargets::fromJson(const QByteArray& json)
{
    // Empty or broken bytes give a null document, which is not an object. An empty "targets"
    // array, by contrast, is a valid list.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<SignIn> owner = SignIn::fromJson(object.value(QStringLiteral("owner")));
    const QJsonValue targets = object.value(QStringLiteral("targets"));
    if (!owner || !targets.isArray())
        return std::nullopt;
    ShareTargets result{*owner, {}};
    for (const QJsonValue& element : targets.toArray()) {
        std::optional<ShareTarget> target = ShareTarget::fromJson(element);
        if (!target)
            return std::nullopt;
        result.targets.append(*target);
    }
    return result;
}
