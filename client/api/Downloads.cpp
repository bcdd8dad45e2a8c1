/*
 * Checks a server record, builds its download path and GETs the bytes, so that the caller gets
 * either the whole file or an error. downloadGroupFile, exportTransfer and download validate their
 * record before any request, then hand its size to boundedDownload, which applies the limit and
 * compares the byte count. image stands apart: it checks only the path. Refusals are thrown inside
 * coroutines, so they reach the caller when the task is awaited.
 */
#include "client/api/Downloads.h"

#include "client/api/AnswerTooLarge.h"
#include "client/api/JsonInteger.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/library/LibraryLocation.h"
#include "client/text/TextRules.h"

#include <algorithm>

bool withinDownloadLimit(const Record& file)
{
    // jsonInteger is used rather than Record::number, which would take a boolean true as size 1. A
    // missing or fractional size gives nullopt and so false. Both ends pass: 0 and 33554432 are
    // accepted, 33554433 is not.
    const std::optional<qint64> size = jsonInteger(file.fields().value(QStringLiteral("size")));
    return size && *size >= 0 && *size <= downloadLimit;
}

// The path, query and texts are taken by value, so the coroutine owns them while it is suspended.
// The api is only referenced and must outlive the task.
QCoro::Task<QByteArray> boundedDownload(VudiAPI& api, QString path, QueryItems query, qint64 size,
                                        QString mismatch, Cancellation cancellation)
{
    QNetworkRequest request = api.request(path, query);
    QByteArray bytes;
    try {
        bytes = (co_await api.perform(std::move(request), "GET", {}, std::move(cancellation),
                                      downloadLimit))
                    .body;
    } catch (const AnswerTooLarge&) {
        // With size already held to the limit, a body beyond the limit cannot match it, so this is
        // reported as the same mismatch. Other errors of the request are not caught.
        throw VudiError(mismatch);
    }
    // Catches a wrong count within the limit: for size 100, both 99 and 101 bytes are refused.
    if (bytes.size() != size)
        throw VudiError(mismatch);
    co_return bytes;
}

namespace {

// The path comes from the server's record: every segment must name something, so that none can
// step out of the chat's media.
bool isMediaPath(const QString& path)
{
    if (!path.startsWith(QLatin1String("/api/chats/")) || !path.contains(QLatin1String("/media/")))
        return false;
    // mid(1) drops the leading slash, which would otherwise give an empty first segment and refuse
    // every path. "/api/chats/c1/media/p" splits into five named segments and passes;
    // "/api/chats/c1/../media/p" and a path ending in "/" do not.
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    return std::none_of(segments.cbegin(), segments.cend(), [](const QString& segment) {
        return segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..");
    });
}

} // namespace

QCoro::Task<QByteArray> image(VudiAPI& api, QString path, Cancellation cancellation)
{
    if (!isMediaPath(path))
        throw VudiError(QStringLiteral("Invalid media."));
    // No limit is passed and no size compared, because the caller has only a path here and no
    // record to compare with.
    const HttpAnswer answer =
        co_await api.perform(api.request(path), "GET", {}, std::move(cancellation));
    co_return answer.body;
}

QCoro::Task<QByteArray> downloadGroupFile(VudiAPI& api, Record file, QString room,
                                          Cancellation cancellation)
{
    const QString id = file.id();
    // The record must belong to the room the caller is in, so a file record from another room is
    // refused.
    if (!TextRules::isUuid(id) || file.text(QStringLiteral("roomId")) != room ||
        file.text(QStringLiteral("state")) != QLatin1String("ready") || !withinDownloadLimit(file))
        throw VudiError(QStringLiteral("Select an available file up to 32 MB."));
    const QString path = QStringLiteral("/api/room-files/") + id;
    const QueryItems query{{QStringLiteral("download"), QStringLiteral("1")}};
    const QString mismatch = QStringLiteral("The attachment size changed.");
    // The dereference relies on withinDownloadLimit above having accepted this same field as a
    // whole number; keep the check first.
    const qint64 size = *file.number(QStringLiteral("size"));
    co_return co_await boundedDownload(api, path, query, size, mismatch, std::move(cancellation));
}

QCoro::Task<QByteArray> exportTransfer(VudiAPI& api, Record transfer, QString chat,
                                       Cancellation cancellation)
{
    const QString id = transfer.id();
    // The transfer list says "completed"; "complete" is taken as well.
    const QString state = transfer.text(QLatin1String("state"));
    const bool completed =
        state == QLatin1String("completed") || state == QLatin1String("complete");
    // An export has a source chat and no destination chat; a record that names a destination is a
    // transfer between chats and is refused.
    if (!TextRules::isUuid(id) || !completed ||
        transfer.text(QStringLiteral("sourceChatId")) != chat ||
        !transfer.text(QStringLiteral("destinationChatId")).isEmpty() ||
        !withinDownloadLimit(transfer))
        throw VudiError(QStringLiteral("Choose a completed export up to 32 MB."));
    const QString path = QStringLiteral("/api/file-transfers/") + id + QStringLiteral("/download");
    const QString mismatch = QStringLiteral("File size does not match the snapshot.");
    const qint64 size = *transfer.number(QStringLiteral("size"));
    co_return co_await boundedDownload(api, path, {}, size, mismatch, std::move(cancellation));
}

QCoro::Task<QByteArray> download(VudiAPI& api, Record file, LibraryLocation location,
                                 Cancellation cancellation)
{
    const QString id = file.id();
    const QString version = file.text(QStringLiteral("currentVersionId"));
    if (!TextRules::isUuid(id) || file.text(QStringLiteral("kind")) != QLatin1String("file") ||
        !withinDownloadLimit(file) || !TextRules::isUuid(version))
        throw VudiError(QStringLiteral("Choose a file up to 32 MB to export from this view."));
    QueryItems query = location.scope();
    // Names the version the record describes, so the bytes are compared with the size of that same
    // version.
    query.insert(QStringLiteral("versionId"), version);
    const QString path = QStringLiteral("/api/library/") + id + QStringLiteral("/download");
    const QString mismatch = QStringLiteral("The download size changed. Reload this folder.");
    const qint64 size = *file.number(QStringLiteral("size"));
    co_return co_await boundedDownload(api, path, query, size, mismatch, std::move(cancellation));
}
