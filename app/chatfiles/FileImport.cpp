/*
 * Reads one picked file into a DraftFile, checking its size both before and after the read, and
 * offers the same work on a worker thread.
 */
#include "app/chatfiles/FileImport.h"

#include "client/api/Error.h"
#include "client/api/VudiError.h"
#include "host/files/OffThread.h"

#include <QFile>
#include <QFileInfo>

namespace FileImport {

namespace {

VudiError tooLarge()
{
    return VudiError(QStringLiteral("Select one file up to 32 MB."));
}

} // namespace

DraftFile readOriginal(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("The file could not be found."));
    if (!info.isFile() || info.size() < 0 || info.size() > limit)
        throw tooLarge();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    // One byte past the limit shows a file that grew after its size was read.
    QByteArray bytes = file.read(limit + 1);
    // A failed read() may look like a short or empty file, so only error() tells them apart.
    if (file.error() != QFileDevice::NoError)
        throw Error(file.errorString());
    if (bytes.size() > limit)
        throw tooLarge();
    return DraftFile(info.fileName(), std::move(bytes), false);
}

QCoro::Task<DraftFile> importOriginal(QString path)
{
    // The closure holds its own copy of the path, and an Error thrown inside it belongs to the
    // worker's run.
    const std::function<DraftFile()> work = [path] {
        return readOriginal(path);
    };
    co_return co_await OffThread<DraftFile>::run(work);
}

} // namespace FileImport
