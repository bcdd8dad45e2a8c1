/*
 * Builds the addresses and bodies of the folder requests and reads the records that come back.
 * Reading is strict about types: a value of the wrong type never counts as a grant or an id. The
 * same key functions serve writing and reading, so both sides use one spelling.
 */
#include "host/voda/folders/VudiFolders.h"

#include "host/HostError.h"
#include "host/channel/Wire.h"
#include "host/voda/folders/FolderRefusals.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QTextBoundaryFinder>

namespace VudiFolders {

QString listPath()
{
    return QStringLiteral("/api/voda/device/workspaces");
}

QString recordPath(const QString& id)
{
    if (!Wire::validId(id))
        throw FolderRefusals::unknownFolder();
    return listPath() + QLatin1Char('/') + id;
}

QString cut(const QString& text, int limit)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The limit is tested first, so the finder never moves past the last character that is kept.
    while (count < limit && characters.toNextBoundary() != -1)
        ++count;
    // "abc" with limit 5 stops at count 3 and is returned whole; with limit 2 the finder stands at
    // 2 and "ab" is returned.
    return count < limit ? text : text.left(characters.position());
}

QJsonObject registration(const QString& path, const QString& identity,
                         const std::optional<QString>& gitRoot)
{
    // The root folder has no last component of its own: it is named by its path.
    const QString last = QFileInfo(path).fileName();
    QJsonObject body{
        {QStringLiteral("displayPath"), path},
        {QStringLiteral("canonicalId"), identity},
        {QStringLiteral("name"), cut(last.isEmpty() ? path : last, 80)},
    };
    if (gitRoot && !gitRoot->isEmpty())
        body.insert(QStringLiteral("gitRoot"), *gitRoot);
    return body;
}

bool grantOn(const QJsonObject& record, const QString& key)
{
    const QJsonValue value = record.value(key);
    // Text such as "true" or the number 1 reads as off.
    return value.isBool() && value.toBool();
}

QString appControl()
{
    return QStringLiteral("appControl");
}

QString tavroDelegation()
{
    return QStringLiteral("tavroDelegation");
}

QMap<QString, QJsonObject> listed(const QJsonObject& answer)
{
    const QJsonValue workspaces = answer.value(QLatin1String("workspaces"));
    if (!workspaces.isArray())
        throw HostError(QStringLiteral("bad_response"),
                        QStringLiteral("Vudi sent no folder list."));
    QMap<QString, QJsonObject> records;
    for (const QJsonValue& element : workspaces.toArray()) {
        const QJsonValue id = element.toObject().value(QLatin1String("id"));
        // Inserting under an existing id replaces the earlier record.
        if (element.isObject() && id.isString())
            records.insert(id.toString(), element.toObject());
    }
    return records;
}

} // namespace VudiFolders
