/*
 * Turns a sign-in into compact JSON and back; decoded() accepts what encoded() writes and gives an
 * equal value.
 */
#include "app/account/Credentials.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray Credentials::encoded() const
{
    return QJsonDocument(QJsonObject{{QStringLiteral("origin"), origin},
                                     {QStringLiteral("token"), token},
                                     {QStringLiteral("client"), client}})
        .toJson(QJsonDocument::Compact);
}

std::optional<Credentials> Credentials::decoded(const QByteArray& data)
{
    // Bytes that are not JSON, or whose top level is an array, give an empty object here, so the
    // string check below turns them away too.
    const QJsonObject object = QJsonDocument::fromJson(data).object();
    const QJsonValue origin = object.value(QStringLiteral("origin"));
    const QJsonValue token = object.value(QStringLiteral("token"));
    const QJsonValue client = object.value(QStringLiteral("client"));
    if (!origin.isString() || !token.isString() || !client.isString())
        return std::nullopt;
    return Credentials{origin.toString(), token.toString(), client.toString()};
}
