#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What the review of a Voda session lists, read from the server's answers: a folder's entries,
// the changed files and one file's diff. Missing or mistyped keys read as empty.
namespace VodaListing {

struct Entry
{
    QString name;
    // Relative to the session's folder.
    QString path;
    // "dir", "file", or another word (a link) that cannot be opened.
    QString type;

    bool opens() const;
};

struct Changed
{
    QString path;
    QString change;
};

// A child's path: the name alone at the root, else `folder` + "/" + name.
QString childPath(const QString& folder, const QString& name);
QList<Entry> entries(const QString& folder, const Record& answer);
// "N more entries omitted" / "N more files omitted" for a "more" of at least 1.
std::optional<QString> omitted(const Record& answer, const QString& what);

// The line above the changed files, if any.
std::optional<QString> changesStatus(const Record& changes);
QList<Changed> changed(const Record& changes);

// Each hunk's header ("@@ −a +b @@", with a minus sign) followed by its lines.
QStringList diffLines(const Record& answer);
// The number of pages of the diff, 0 when the answer has none.
qint64 pages(const Record& answer);

} // namespace VodaListing
