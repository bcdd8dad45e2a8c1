/*
 * Turns a library location into query items and into changes that the caller sends. scope() is the
 * common part: the folder and list queries add to it, and both changes carry it as their query. A
 * trash destination, an unusable name or an entry that does not fit the location throws before a
 * change is built.
 */
#include "client/library/LibraryLocation.h"

#include "client/api/PathSegment.h"
#include "client/api/Record.h"
#include "client/api/VudiError.h"
#include "client/text/TextRules.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace {

constexpr qsizetype longestName = 255;

QString refreshRefusal()
{
    return QStringLiteral("Refresh this folder and try again.");
}

// The trimmed name, when it can name exactly one entry of a folder.
QString validated(const QString& name)
{
    const QString trimmed = TextRules::trimmed(name);
    // The length is tested after trimming and in graphemes, so a letter with a combining accent
    // takes one of the 255 places.
    if (trimmed.isEmpty() || TextRules::graphemeCount(trimmed) > longestName ||
        trimmed == QLatin1String(".") || trimmed == QLatin1String("..") ||
        trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')))
        throw VudiError(QStringLiteral("Enter a single file or folder name."));
    return trimmed;
}

// The member as received; an absent one is sent as null.
QJsonValue asReceived(const Record& entry, const QString& key)
{
    // Inserting an undefined value into a QJsonObject removes the key, so null is needed to keep
    // the member in "from".
    const QJsonValue value = entry.fields().value(key);
    return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
}

} // namespace

QueryItems LibraryLocation::scope() const
{
    QueryItems items;
    if (project)
        items.insert(QStringLiteral("projectId"), *project);
    return items;
}

QueryItems LibraryLocation::folderQuery() const
{
    if (trash)
        throw VudiError(QStringLiteral("Choose a destination outside the trash."));
    QueryItems items = scope();
    if (parent)
        items.insert(QStringLiteral("parentId"), *parent);
    return items;
}

QueryItems LibraryLocation::listQuery(const QString& search) const
{
    QueryItems items = scope();
    // The trash takes precedence: neither the search nor the parent folder goes into the query
    // then. The folder query is reached only outside the trash, so its refusal cannot occur here.
    if (trash)
        items.insert(QStringLiteral("trash"), QStringLiteral("true"));
    else if (search.isEmpty())
        items = folderQuery();
    else
        items.insert(QStringLiteral("query"), search);
    return items;
}

Change LibraryLocation::newFolder(const QString& name) const
{
    // Called only for its refusal when this location is the trash. Its result is dropped because
    // the parent belongs in the body.
    folderQuery();
    QJsonObject body{{QStringLiteral("name"), validated(name)}};
    if (parent)
        body.insert(QStringLiteral("parentId"), *parent);
    return Change::post(QStringLiteral("/api/library/folders"), body, scope());
}

Change LibraryLocation::change(const Record& entry, const std::optional<QString>& name) const
{
    const QString id = entry.id();
    const QString entryName = entry.text(QStringLiteral("name"));
    const bool deleted = !entry.text(QStringLiteral("deletedAt")).isEmpty();
    // The entry's state must match the place: one with a "deletedAt" is accepted only from the
    // trash, one without it only from elsewhere.
    if (!TextRules::isUuid(id) || entryName.isEmpty() || deleted != trash)
        throw VudiError(refreshRefusal());

    QJsonObject body{
        {QStringLiteral("from"),
         QJsonObject{
             {QStringLiteral("name"), entryName},
             {QStringLiteral("parentId"), asReceived(entry, QStringLiteral("parentId"))},
             {QStringLiteral("deletedAt"), asReceived(entry, QStringLiteral("deletedAt"))}}}};
    // A rename leaves "trashed" out. Otherwise `!trash` is the wanted new state: true from a
    // normal folder, false from the trash, which restores the entry.
    if (name)
        body.insert(QStringLiteral("name"), validated(*name));
    else
        body.insert(QStringLiteral("trashed"), !trash);
    return Change::patch(QStringLiteral("/api/library/") + pathSegment(id, refreshRefusal()), body,
                         scope());
}

size_t qHash(const LibraryLocation& location, size_t seed)
{
    // The has_value() flags separate an unset optional from one that holds an empty string, as the
    // comparison operator does.
    return qHashMulti(seed, location.project.has_value(), location.project.value_or(QString()),
                      location.parent.has_value(), location.parent.value_or(QString()),
                      location.trash);
}
