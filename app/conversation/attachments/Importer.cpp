/*
 * Turns a file or image bytes into a DraftFile, or throws a VudiError whose message can be shown.
 * document() reads the file within the size limit, hands images to jpeg() and checks other files
 * as text where asked. jpeg() decodes, shrinks and encodes anew through encode(). The Async forms
 * run the same functions through OffThread.
 */
#include "app/conversation/attachments/Importer.h"

#include "client/api/VudiError.h"
#include "host/files/OffThread.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeDatabase>
#include <QStringDecoder>

namespace {

VudiError tooLarge()
{
    return VudiError(QStringLiteral("Choose a file up to 20 MB."));
}

VudiError notText()
{
    return VudiError(QStringLiteral(
        "Chat accepts photos and text files up to 200 KB. Use an Agent chat for other documents."));
}

VudiError unreadablePhoto()
{
    return VudiError(QStringLiteral("Could not read the selected photo."));
}

// The type comes from the file's name, as the desktop's file chooser shows it; sniffing the
// bytes would take arbitrary binary data for some image format.
bool isImage(const QString& name)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

bool isText(const QByteArray& data)
{
    // The size is tested first, so large data is never searched or decoded. Zero bytes need their
    // own test because they are valid UTF-8 and the decoder would accept them.
    if (data.size() > Importer::largestTextFile || data.contains('\0'))
        return false;
    // Stateless makes a character cut off at the end of the data count as an error; otherwise the
    // decoder would keep its bytes for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The call only returns a proxy; converting it to a QString does the decoding. Without this
    // variable hasError() would have nothing to report.
    const QString decoded = utf8(data);
    return !utf8.hasError();
}

// The bytes of the file, read no further than one byte past the limit, so that a file that
// grew since it was measured cannot slip through.
QByteArray readBounded(const QString& path)
{
    const QFileInfo info(path);
    QFile file(path);
    if (!info.exists()) {
        // This open is expected to fail: it fills errorString() with the system's reason for the
        // missing file.
        file.open(QIODevice::ReadOnly);
        throw VudiError(file.errorString());
    }
    // An oversized file is turned down here before any of it is read.
    if (!info.isFile() || info.size() > Importer::largestFile)
        throw tooLarge();
    if (!file.open(QIODevice::ReadOnly))
        throw VudiError(file.errorString());
    QByteArray data = file.read(Importer::largestFile + 1);
    // read() returns an empty array on failure, just as for an empty file, so only error() tells
    // the two apart.
    if (file.error() != QFileDevice::NoError)
        throw VudiError(file.errorString());
    if (data.size() > Importer::largestFile)
        throw tooLarge();
    return data;
}

} // namespace

DraftFile Importer::document(const QString& path, bool textOnly)
{
    QByteArray data = readBounded(path);
    const QString name = QFileInfo(path).fileName();
    // Images are taken out before the text check, so photos are accepted in text-only chats as
    // well. The name alone decides: a text file called "notes.png" goes to jpeg() and fails there
    // as an unreadable photo.
    if (isImage(name))
        return jpeg(data);
    if (textOnly && !isText(data))
        throw notText();
    return DraftFile(name, std::move(data), false);
}

DraftFile Importer::jpeg(const QByteArray& bytes)
{
    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    // The camera's orientation tag is applied here, so the photo travels upright.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        throw unreadablePhoto();
    QImage image = reader.read();
    if (image.isNull())
        throw unreadablePhoto();
    // Only larger images are scaled, with the longer side brought to the limit: 4000 by 3000
    // becomes 2048 by 1536, while 800 by 600 stays as it is.
    if (image.width() > photoSide || image.height() > photoSide)
        image = image.scaled(photoSide, photoSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    encode(image, target);
    return DraftFile(QStringLiteral("Photo.jpg"), target.data(), true);
}

void Importer::encode(const QImage& image, QIODevice& target)
{
    // The format is named because a buffer has no file ending from which the writer could tell it.
    QImageWriter writer(&target, "jpeg");
    if (!writer.canWrite())
        throw VudiError(QStringLiteral("Could not prepare this photo."));
    writer.setQuality(photoQuality);
    if (!writer.write(image))
        throw VudiError(QStringLiteral("Could not encode the photo."));
}

QCoro::Task<DraftFile> Importer::documentAsync(QString path, bool textOnly)
{
    // The path is moved into the closure, so the work owns what it reads on the other thread.
    // jpegAsync() does the same with its bytes.
    std::function<DraftFile()> work = [path = std::move(path), textOnly] {
        return document(path, textOnly);
    };
    co_return co_await OffThread<DraftFile>::run(std::move(work));
}

QCoro::Task<DraftFile> Importer::jpegAsync(QByteArray bytes)
{
    std::function<DraftFile()> work = [bytes = std::move(bytes)] {
        return jpeg(bytes);
    };
    co_return co_await OffThread<DraftFile>::run(std::move(work));
}
