#pragma once

#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class VudiAPI;
struct LibraryLocation;

// The largest file the client downloads whole (32 MiB).
constexpr qint64 downloadLimit = 33'554'432;

// Whether the record's "size" is a whole number from 0 to the download limit.
bool withinDownloadLimit(const Record& file);

// GETs a file whose size is known and returns exactly that many bytes: at most one byte past
// the limit is read, and any other count throws `mismatch`. The size must be checked against
// the limit before.
QCoro::Task<QByteArray> boundedDownload(VudiAPI& api, QString path, QueryItems query, qint64 size,
                                        QString mismatch, Cancellation cancellation = {});

// The downloads of files a person saves or opens. Each refuses before any request when the
// record does not describe a ready file within the limit, and afterwards when the byte count
// differs from its "size". Errors of the request pass unchanged.

// A photo of a chat post, any size; the path must be chat media ("Invalid media.").
QCoro::Task<QByteArray> image(VudiAPI& api, QString path, Cancellation cancellation = {});

// A ready file of a group chat: "Select an available file up to 32 MB." / "The attachment
// size changed.".
QCoro::Task<QByteArray> downloadGroupFile(VudiAPI& api, Record file, QString room,
                                          Cancellation cancellation = {});

// A completed export of a chat's files to this device: "Choose a completed export up to
// 32 MB." / "File size does not match the snapshot.".
QCoro::Task<QByteArray> exportTransfer(VudiAPI& api, Record transfer, QString chat,
                                       Cancellation cancellation = {});

// The current version of a library file: "Choose a file up to 32 MB to export from this
// view." / "The download size changed. Reload this folder.".
QCoro::Task<QByteArray> download(VudiAPI& api, Record file, LibraryLocation location,
                                 Cancellation cancellation = {});
