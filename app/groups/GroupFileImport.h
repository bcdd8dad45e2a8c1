#pragma once

#include "client/conversation/DraftFile.h"

#include <QString>
#include <qcorotask.h>

// A file chosen for a group message, read whole as it is on disk: a regular file of at most
// 32 MiB, otherwise "Select one file up to 32 MB.".
namespace GroupFileImport {

// Blocks on the read.
DraftFile original(const QString& path);
// The same on the thread pool.
QCoro::Task<DraftFile> originalAsync(QString path);

} // namespace GroupFileImport
