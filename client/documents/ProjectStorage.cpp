/*
 * Sends a file to a project's storage and fetches one back, each time holding the byte count
 * against an expected one. The project id is checked as a UUID before it enters the path.
 */
#include "client/documents/ProjectStorage.h"

#include "client/api/Downloads.h"
#include "client/api/JsonInteger.h"
#include "client/api/MultipartUpload.h"
#include "client/api/VudiError.h"
#include "client/conversation/DraftFile.h"
#include "client/text/TextRules.h"

namespace {

QString storagePath(const QString& project)
{
    return QStringLiteral("/api/projects/") + project + QStringLiteral("/storage");
}

} // namespace

QCoro::Task<void> uploadToStorage(VudiAPI& api, DraftFile file, QString project,
                                  Cancellation cancellation)
{
    if (!TextRules::isUuid(project))
        throw VudiError(QStringLiteral("Project unavailable."));
    // Read before the file is moved into the upload, as it is compared with the answer afterwards.
    const qint64 sent = file.data().size();
    const QString path = storagePath(project);
    const QueryItems none;
    const Record answer =
        co_await multipartUpload(api, std::move(file), path, none, std::move(cancellation));
    const Record stored = answer.records(QStringLiteral("files")).value(0);
    // A size that is missing or not an integer is an empty optional, which equals no number, so
    // even an upload of 0 bytes needs a reported 0.
    if (jsonInteger(stored.fields().value(QStringLiteral("size"))) != sent)
        throw VudiError(QStringLiteral("Upload not confirmed."));
}

QCoro::Task<QByteArray> storageFile(VudiAPI& api, QString project, QString name, qint64 size,
                                    Cancellation cancellation)
{
    // The name must be a single path segment: "a/b" and ".." are refused, while "a..b" passes. A
    // size equal to downloadLimit is still allowed.
    if (!TextRules::isUuid(project) || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name == QLatin1String("..") || size < 0 || size > downloadLimit)
        throw VudiError(QStringLiteral("Choose a file up to 32 MB."));
    const QueryItems query{{QStringLiteral("name"), name}};
    const QString path = storagePath(project) + QStringLiteral("/file");
    const QString mismatch = QStringLiteral("The file changed. Reload storage.");
    co_return co_await boundedDownload(api, path, query, size, mismatch, std::move(cancellation));
}
