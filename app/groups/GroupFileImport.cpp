/*
 * Turns a path into a DraftFile, on the calling thread or through OffThread, and reports refusals
 * and read failures as VudiError.
 */
#include "app/groups/GroupFileImport.h"

#include "client/api/Downloads.h"
#include "client/api/VudiError.h"
#include "host/files/OffThread.h"

#include <QFile>
#include <QFileInfo>

namespace GroupFileImport {

namespace {

VudiError refused()
{
    return VudiError(QStringLiteral("Select one file up to 32 MB."));
}

} // namespace

DraftFile original(const QString& path)
{
    const QFileInfo info(path);
    // Checked before opening, so a large file is turned away without being read; a missing path or
    // a folder also fails isFile().
    if (!info.isFile() || info.size() > downloadLimit)
        throw refused();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VudiError(file.errorString());
    // One byte past the limit, so that a file that grew since it was measured is refused.
    QByteArray data = file.read(downloadLimit + 1);
    // A failed read can still leave some bytes in data, so the error is checked before the size.
    if (file.error() != QFileDevice::NoError)
        throw VudiError(file.errorString());
    if (data.size() > downloadLimit)
        throw refused();
    return DraftFile(info.fileName(), std::move(data), false);
}

QCoro::Task<DraftFile> originalAsync(QString path)
{
    // The closure owns the path, so the work does not depend on this coroutine's parameter.
    std::function<DraftFile()> work = [path = std::move(path)] {
        return original(path);
    };
    co_return co_await OffThread<DraftFile>::run(std::move(work));
}

} // namespace GroupFileImport
