#pragma once

#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class DraftFile;
class VudiAPI;

// The shared storage of a project's files. Both transfers are confirmed by their byte count;
// errors of the requests pass unchanged.

// "Project unavailable." for a project id that is not a UUID; "Upload not confirmed." unless
// the answer's first file reports exactly the bytes sent. No size limit of its own.
QCoro::Task<void> uploadToStorage(VudiAPI& api, DraftFile file, QString project,
                                  Cancellation cancellation = {});

// The bytes of the stored file `name`, whose listing reported `size`. "Choose a file up to
// 32 MB." before any request for a bad project id, name or size; "The file changed. Reload
// storage." when the bytes are not that size.
QCoro::Task<QByteArray> storageFile(VudiAPI& api, QString project, QString name, qint64 size,
                                    Cancellation cancellation = {});
