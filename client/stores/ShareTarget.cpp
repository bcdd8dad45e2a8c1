/*
 * Turns one share destination into a JSON object and back, and hashes it over the same three
 * fields that its equality compares.
 */
#include "client/stores/ShareTarget.h"

QJsonObject ShareTarget::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("project"), project}};
}

std::optional<ShareTarget> ShareTarget::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue project = object.value(QStringLiteral("project"));
    // A missing key reads as an undefined value, which is neither string nor boolean, so these
    // tests reject absent and mistyped keys alike.
    if (!id.isString() || !title.isString() || !project.isBool())
        return std::nullopt;
    return ShareTarget{id.toString(), title.toString(), project.toBool()};
}

size_t qHash(const ShareTarget& target, size_t seed)
{
    return qHashMulti(seed, target.id, target.title, target.project);
}
