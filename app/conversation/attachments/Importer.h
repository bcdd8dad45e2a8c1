#pragma once

#include "client/conversation/DraftFile.h"

#include <QByteArray>
#include <QString>
#include <qcorotask.h>

class QImage;
class QIODevice;

// Turns a picked file or photo into an attachment within the attachment limits. The plain
// functions block (whole-file reads, image decoding); the GUI thread uses the Async forms,
// which run them on the thread pool.
namespace Importer {

constexpr qint64 largestFile = 20'971'520;
constexpr qint64 largestTextFile = 204'800;
constexpr int photoSide = 2048;
constexpr int photoQuality = 84;

// Any regular file up to 20 MiB; image files become photos. With `textOnly`, other files must
// be UTF-8 text without zero bytes, up to 200 KiB. Throws VudiError.
DraftFile document(const QString& path, bool textOnly);
// Image bytes as an upright JPEG "Photo.jpg" whose longer side is at most 2048 pixels.
DraftFile jpeg(const QByteArray& bytes);
// Writes `image` as JPEG into `target`, which must be open for writing.
void encode(const QImage& image, QIODevice& target);

QCoro::Task<DraftFile> documentAsync(QString path, bool textOnly);
QCoro::Task<DraftFile> jpegAsync(QByteArray bytes);

} // namespace Importer
