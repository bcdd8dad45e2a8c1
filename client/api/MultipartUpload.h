#pragma once

#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class DraftFile;
class VudiAPI;

// The file name as the form carries it: every control character, double quote, "/" and "\"
// becomes one "_", so that no name can end its header line or leave its quotes.
QString safeFileName(const QString& name);

// The one-part form "file" that every upload sends, byte for byte.
QByteArray multipartBody(const DraftFile& file, const QString& boundary);

// POSTs the file as a one-part form with a fresh boundary and reads the answer as a JSON
// object. Unlike call(), an empty answer is no answer: it throws the parser's error. The
// caller then checks that the answer confirms the file.
QCoro::Task<Record> multipartUpload(VudiAPI& api, DraftFile file, QString path,
                                    QueryItems query = {}, Cancellation cancellation = {});
