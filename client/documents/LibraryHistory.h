#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QString>
#include <optional>
#include <qcorotask.h>

class DraftFile;
class VudiAPI;
struct LibraryLocation;

// The numbered versions of a library file: where its history is read, how one version is named
// and quoted into a chat, and how a new version is added without overwriting one that someone
// else added meanwhile.
namespace LibraryHistory {

struct Paths
{
    QString versions;
    QString uses;
};

// Fetched with GET and the location's scope. "Choose a file." unless the entry is a file with
// a UUID id.
Paths history(const Record& entry);

// The entry as it reads for one of its versions: that version's id, "size" (-1 when it has
// none) and "version" (null when it has none).
Record entry(const Record& file, const Record& version);

// The line that lets an agent in a chat read exactly this version.
QString reference(const Record& entry);

// Uploads the file as the next version after `base` (the entry's current version when not
// given) and returns the entry of the new version. The server refuses a stale base with 409,
// which passes unchanged like every error of the upload. "Reload this file and try again."
// before the upload when the entry or the base is not usable; "The new version could not be
// verified." when the answer does not show a new version of this very file.
QCoro::Task<Record> replace(VudiAPI& api, Record entry, DraftFile file, LibraryLocation location,
                            std::optional<QString> base = std::nullopt,
                            Cancellation cancellation = {});

} // namespace LibraryHistory
