/*
 * Parses server JSON into records and reads typed values out of them. The static functions reject
 * a body that is not an object, while the accessors answer a missing or mistyped key with an empty
 * value or the fallback. The readers from id() onward are built on text() and object(), so they
 * share that leniency.
 */
#include "client/api/Record.h"

#include "client/api/JsonInteger.h"
#include "client/api/JsonParseError.h"
#include "client/api/VudiError.h"

#include <QJsonArray>
#include <QJsonDocument>

Record Record::fromData(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonParseError(error);
    // document.object() is empty for an array, so without this check an array would pass as an
    // empty record.
    if (document.isArray())
        throw VudiError(QStringLiteral("Expected an object from the server."));
    return Record(document.object());
}

Record Record::fromAnswer(const QByteArray& body)
{
    // An empty body is a parse error to QJsonDocument, so it must not reach fromData().
    return body.isEmpty() ? Record() : fromData(body);
}

QString Record::text(const QString& key, const QString& fallback) const
{
    const QJsonValue value = m_fields.value(key);
    if (!value.isString())
        return fallback;
    QString string = value.toString();
    // An empty string counts as missing: a title of "" still gives the fallback.
    return string.isEmpty() ? fallback : string;
}

std::optional<qint64> Record::number(const QString& key) const
{
    const QJsonValue value = m_fields.value(key);
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return jsonInteger(value);
}

bool Record::flag(const QString& key) const
{
    const QJsonValue value = m_fields.value(key);
    if (value.isBool())
        return value.toBool();
    // Only exactly 1 counts as set: 2 and the string "1" both read as false.
    return value.isDouble() && value.toDouble() == 1.0;
}

Record Record::object(const QString& key) const
{
    return Record(m_fields.value(key).toObject());
}

QList<Record> Record::records(const QString& key) const
{
    const QJsonArray array = m_fields.value(key).toArray();
    QList<Record> result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of another type empties the whole list: an object followed by 5 gives no
        // records, not one.
        if (!element.isObject())
            return {};
        result.append(Record(element.toObject()));
    }
    return result;
}

QStringList Record::strings(const QString& key) const
{
    const QJsonArray array = m_fields.value(key).toArray();
    QStringList result;
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isString())
            return {};
        result.append(element.toString());
    }
    return result;
}

Record Record::merging(const QJsonObject& pairs) const
{
    // The insertions change this copy only. On a shared key the new value wins, and a null is
    // stored rather than removing the key.
    QJsonObject merged = m_fields;
    for (auto it = pairs.begin(); it != pairs.end(); ++it)
        merged.insert(it.key(), it.value());
    return Record(merged);
}

QString Record::id() const
{
    return text(QStringLiteral("id"));
}

QString Record::title() const
{
    return text(QStringLiteral("title"),
                text(QStringLiteral("lastMessage"), QStringLiteral("New chat")));
}

Record Record::execution() const
{
    return object(QStringLiteral("execution"));
}

bool Record::archived() const
{
    // Only a non-empty string marks a record archived; a numeric archivedAt reads as not archived.
    return !execution().text(QStringLiteral("archivedAt")).isEmpty();
}

bool Record::isVoda() const
{
    return execution().text(QStringLiteral("kind")) == QLatin1String("device");
}

bool Record::managed() const
{
    // One non-empty string among these ids is enough.
    for (const char* key : {"agentTaskId", "continuousRunId", "workItemId", "researchRunId"}) {
        if (!text(QLatin1String(key)).isEmpty())
            return true;
    }
    return false;
}
