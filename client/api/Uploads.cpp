/*
 * Uploads a file to a chat, the library, a room or a workspace and checks the answer before
 * reporting success. Each coroutine builds its path, hands the file to multipartUpload() and takes
 * the first record of the answer's list. They differ in the proof they ask for: a stored name, an
 * entry id, the room and state, or the byte count.
 */
#include "client/api/Uploads.h"

#include "client/api/JsonInteger.h"
#include "client/api/MultipartUpload.h"
#include "client/api/PathSegment.h"
#include "client/api/VudiError.h"
#include "client/conversation/DraftFile.h"
#include "client/library/LibraryLocation.h"
#include "client/text/TextRules.h"

namespace {

// The first record of an answer's list, empty when there is none.
Record first(const Record& answer, const QString& key)
{
    // value(0) gives an empty record for an empty list instead of failing, so the callers' checks
    // on its fields also catch a missing list.
    return answer.records(key).value(0);
}

} // namespace

QCoro::Task<QString> upload(VudiAPI& api, DraftFile file, QString chat, Cancellation cancellation)
{
    // pathSegment() throws before anything is sent. The id need not be a UUID here, unlike in
    // workspaceUpload().
    const QString path =
        QStringLiteral("/api/chats/") + pathSegment(chat) + QStringLiteral("/uploads");
    const Record answer =
        co_await multipartUpload(api, std::move(file), path, {}, std::move(cancellation));
    const QString stored = first(answer, QStringLiteral("files")).text(QStringLiteral("name"));
    if (stored.isEmpty())
        throw VudiError(QStringLiteral("Upload could not be verified."));
    co_return stored;
}

QCoro::Task<Record> upload(VudiAPI& api, DraftFile file, LibraryLocation location,
                           Cancellation cancellation)
{
    const QString path = QStringLiteral("/api/library/upload");
    const Record answer = co_await multipartUpload(api, std::move(file), path,
                                                   location.folderQuery(), std::move(cancellation));
    const Record entry = first(answer, QStringLiteral("entries"));
    if (entry.id().isEmpty())
        throw VudiError(QStringLiteral("File upload could not be verified."));
    co_return entry;
}

QCoro::Task<Record> stage(VudiAPI& api, DraftFile file, QString room, Cancellation cancellation)
{
    if (!TextRules::isUuid(room))
        throw VudiError(QStringLiteral("Select a group conversation."));
    const QString path = QStringLiteral("/api/rooms/") + room + QStringLiteral("/files");
    const Record answer =
        co_await multipartUpload(api, std::move(file), path, {}, std::move(cancellation));
    const Record staged = first(answer, QStringLiteral("files"));
    // The comparison is case-sensitive: the same UUID returned in other letter case is not a
    // confirmation.
    if (staged.text(QStringLiteral("roomId")) != room ||
        staged.text(QStringLiteral("state")) != QLatin1String("staged"))
        throw VudiError(QStringLiteral("Attachment was not confirmed."));
    co_return staged;
}

QCoro::Task<void> workspaceUpload(VudiAPI& api, DraftFile file, QString chat, QString path,
                                  Cancellation cancellation)
{
    if (!TextRules::isUuid(chat))
        throw VudiError(QStringLiteral("Select an available workspace."));
    // The size has to be read now, because the file is moved into the upload below.
    const qint64 sent = file.data().size();
    const QString target = QStringLiteral("/api/chats/") + chat + QStringLiteral("/files/upload");
    // The folder travels as a query item, so its slashes do not add segments to the request path.
    const QueryItems query{{QStringLiteral("path"), path}};
    const Record answer =
        co_await multipartUpload(api, std::move(file), target, query, std::move(cancellation));
    const Record stored = first(answer, QStringLiteral("files"));
    // For a file of 10 bytes, a reported size of 9 throws. Reading the field through number()
    // would turn true into 1.
    if (jsonInteger(stored.fields().value(QStringLiteral("size"))) != sent)
        throw VudiError(QStringLiteral("Upload not confirmed."));
}
