/*
 * Builds the paths, entries and chat line for a file's versions, and uploads a new version. The
 * entry made for one version keeps the file's id and puts that version's id in "currentVersionId",
 * the field that both the chat line and the upload read. An upload names the version it builds on,
 * and its answer is checked before it counts as done.
 */
#include "client/documents/LibraryHistory.h"

#include "client/api/JsonInteger.h"
#include "client/api/MultipartUpload.h"
#include "client/api/VudiError.h"
#include "client/conversation/DraftFile.h"
#include "client/library/LibraryLocation.h"
#include "client/text/TextRules.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isFile(const Record& entry)
{
    // The id becomes part of a URL path, so it must be a UUID before libraryPath() joins it in
    // unescaped.
    return TextRules::isUuid(entry.id()) &&
           entry.text(QStringLiteral("kind")) == QLatin1String("file");
}

QString libraryPath(const QString& id, const char* tail)
{
    return QStringLiteral("/api/library/") + id + QLatin1String(tail);
}

// A JSON string literal, quotes included; Qt's writer leaves "/" unescaped.
QString jsonString(const QString& text)
{
    // The text is written as an array of one element and the brackets are cut off: ["a"] becomes
    // "a" with its quotes. Quotes and line breaks in a file name come out escaped, so the
    // reference stays on one line.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

namespace LibraryHistory {

Paths history(const Record& entry)
{
    if (!isFile(entry))
        throw VudiError(QStringLiteral("Choose a file."));
    return {libraryPath(entry.id(), "/versions"), libraryPath(entry.id(), "/uses")};
}

Record entry(const Record& file, const Record& version)
{
    const QJsonObject& fields = version.fields();
    const QJsonValue size = fields.value(QStringLiteral("size"));
    const QJsonValue number = fields.value(QStringLiteral("version"));
    // Only a missing field gets the default; a size sent as null is passed on as null.
    return file.merging({{QStringLiteral("currentVersionId"), version.id()},
                         {QStringLiteral("size"), size.isUndefined() ? QJsonValue(-1) : size},
                         {QStringLiteral("version"),
                          number.isUndefined() ? QJsonValue(QJsonValue::Null) : number}});
}

QString reference(const Record& entry)
{
    // A version that is not an integer is quoted as v0. The version id further on is what names
    // the exact version.
    const qint64 version = jsonInteger(entry.fields().value(QStringLiteral("version"))).value_or(0);
    return QStringLiteral("Library reference: ") + jsonString(entry.text(QStringLiteral("name"))) +
           QStringLiteral(" (v") + QString::number(version) + QStringLiteral("), fileId=") +
           entry.id() + QStringLiteral(", versionId=") +
           entry.text(QStringLiteral("currentVersionId")) +
           QStringLiteral(". Read with files_read.");
}

// The parameters are taken by value because the coroutine still needs them after it suspends.
// `api` is a reference and must outlive the task.
QCoro::Task<Record> replace(VudiAPI& api, Record entry, DraftFile file, LibraryLocation location,
                            std::optional<QString> base, Cancellation cancellation)
{
    // Only an absent base falls back to the entry's version; an empty one is kept and fails the
    // UUID check.
    const QString baseVersion = base.value_or(entry.text(QStringLiteral("currentVersionId")));
    if (!isFile(entry) || !TextRules::isUuid(baseVersion))
        throw VudiError(QStringLiteral("Reload this file and try again."));

    QueryItems query = location.scope();
    query.insert(QStringLiteral("targetFileId"), entry.id());
    query.insert(QStringLiteral("baseVersionId"), baseVersion);
    const QString path = QStringLiteral("/api/library/upload");
    const Record answer =
        co_await multipartUpload(api, std::move(file), path, query, std::move(cancellation));

    const QList<Record> entries = answer.records(QStringLiteral("entries"));
    const Record written = entries.value(0);
    const QString version = written.text(QStringLiteral("currentVersionId"));
    // An answer that names another file, or still shows the base version, proves no new version
    // and is refused. Only the first entry is looked at; value(0) gives a default record when
    // there is none.
    if (entries.isEmpty() || written.id() != entry.id() || version.isEmpty() ||
        version == baseVersion)
        throw VudiError(QStringLiteral("The new version could not be verified."));
    co_return written;
}

} // namespace LibraryHistory
