#pragma once

#include "client/conversation/DraftFile.h"

#include <QString>
#include <qcorotask.h>

// The reading of one file the person picked, unchanged, for an upload.
namespace FileImport {

// The largest file read (32 MiB); exactly this many bytes pass.
constexpr qint64 limit = 33'554'432;

// Reads the file on the calling thread. A folder, anything else that is no regular file, or a
// file over the limit gives "Select one file up to 32 MB." and nothing is read; a failed read
// gives the system's description. The draft carries the file's own name and bytes.
DraftFile readOriginal(const QString& path);

// readOriginal() on a worker thread; the task ends back on the calling thread.
QCoro::Task<DraftFile> importOriginal(QString path);

} // namespace FileImport
