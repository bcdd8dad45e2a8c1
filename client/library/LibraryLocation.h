#pragma once

#include "client/api/Change.h"
#include "client/api/Origin.h"

#include <QString>
#include <optional>

class Record;

// One place in the file library: the personal library or a project's, a folder in it (none
// for the top level), or its trash. It turns the place into query items and into the two
// writes a place offers; it sends nothing itself.
struct LibraryLocation
{
    std::optional<QString> project;
    std::optional<QString> parent;
    bool trash = false;

    // "projectId" when the library is a project's.
    QueryItems scope() const;
    // "projectId" and "parentId" as far as set; the trash is no destination and refuses.
    QueryItems folderQuery() const;
    // A search covers the whole library of the scope; the trash is listed without one.
    QueryItems listQuery(const QString& search) const;

    Change newFolder(const QString& name) const;
    // Renames the entry when a name is given, else moves it into the trash or out of it.
    // "from" carries the entry as the listing showed it, so the server can refuse a stale write.
    Change change(const Record& entry, const std::optional<QString>& name = std::nullopt) const;

    friend bool operator==(const LibraryLocation&, const LibraryLocation&) = default;
};

size_t qHash(const LibraryLocation& location, size_t seed = 0);
