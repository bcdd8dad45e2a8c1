/*
 * Turns the server's answers into plain lists and lines of text for the review's widgets. The
 * functions keep no state, and each reads just the record it is given.
 */
#include "app/computers/VodaListing.h"

#include <QJsonArray>

namespace VodaListing {

bool Entry::opens() const
{
    return type == QLatin1String("dir") || type == QLatin1String("file");
}

QString childPath(const QString& folder, const QString& name)
{
    // "src" and "a.cpp" give "src/a.cpp"; an empty folder gives "a.cpp", with no leading slash.
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

QList<Entry> entries(const QString& folder, const Record& answer)
{
    QList<Entry> listed;
    for (const Record& entry : answer.records(QStringLiteral("entries"))) {
        const QString name = entry.text(QStringLiteral("name"));
        listed.append({name, childPath(folder, name), entry.text(QStringLiteral("type"))});
    }
    return listed;
}

std::optional<QString> omitted(const Record& answer, const QString& what)
{
    const std::optional<qint64> more = answer.number(QStringLiteral("more"));
    // A missing, zero or negative count all mean that there is nothing to report.
    if (!more || *more < 1)
        return std::nullopt;
    return QString::number(*more) + QStringLiteral(" more ") + what + QStringLiteral(" omitted");
}

std::optional<QString> changesStatus(const Record& changes)
{
    // The order matters. An empty record has no "complete" flag either and would otherwise read as
    // partial coverage, and an incomplete answer without files must not claim that nothing
    // changed.
    if (changes.isEmpty())
        return QStringLiteral("No change information yet.");
    if (!changes.flag(QStringLiteral("complete")))
        return QStringLiteral("Partial coverage. Some changes may be missing.");
    if (changes.records(QStringLiteral("files")).isEmpty())
        return QStringLiteral("No changes reported.");
    return std::nullopt;
}

QList<Changed> changed(const Record& changes)
{
    QList<Changed> files;
    for (const Record& file : changes.records(QStringLiteral("files")))
        files.append({file.text(QStringLiteral("path")), file.text(QStringLiteral("change"))});
    return files;
}

QStringList diffLines(const Record& answer)
{
    QStringList lines;
    for (const Record& hunk : answer.records(QStringLiteral("hunks"))) {
        // Starts of 10 and 12 give "@@ −10 +12 @@"; a missing start is written as 0.
        lines.append(QStringLiteral("@@ \u2212") +
                     QString::number(hunk.number(QStringLiteral("oldStart")).value_or(0)) +
                     QStringLiteral(" +") +
                     QString::number(hunk.number(QStringLiteral("newStart")).value_or(0)) +
                     QStringLiteral(" @@"));
        lines.append(hunk.strings(QStringLiteral("lines")));
    }
    return lines;
}

qint64 pages(const Record& answer)
{
    return answer.number(QStringLiteral("pages")).value_or(0);
}

} // namespace VodaListing
