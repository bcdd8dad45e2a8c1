/*
 * Opens and saves text documents from two sources, library entries and workspace files, which
 * share the size limit and the TextDocument result but not the requests. Opening fetches bytes,
 * decodes them strictly and records a base: a version id for the library, a digest for the
 * workspace. Saving encodes the text, uses that base to detect a concurrent change and returns a
 * document with a new base, from which the next save has to start. A workspace document without a
 * server digest is read again and compared before its upload.
 */
#include "client/documents/TextDocumentRequests.h"

#include "client/api/AnswerTooLarge.h"
#include "client/api/Downloads.h"
#include "client/api/JsonInteger.h"
#include "client/api/MultipartUpload.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "client/conversation/DraftFile.h"
#include "client/documents/LibraryHistory.h"
#include "client/text/TextRules.h"

#include <algorithm>

namespace {

VudiError tooLarge()
{
    return VudiError(QStringLiteral("Files up to 1 MB can be edited here."));
}

VudiError notText()
{
    return VudiError(QStringLiteral("Only UTF-8 text files can be edited here."));
}

// Both kinds of save end here on a stale base, so a caller can recognise a conflict by one status
// and code, whichever error the server answered with.
VudiError conflict()
{
    return VudiError(QStringLiteral("This file changed since you opened it. Copy your text, "
                                    "reload and apply it again."),
                     409, QStringLiteral("conflict"));
}

// Throws unless the chat id can go into a request path and the path stays inside the
// workspace.
void requireWorkspaceFile(const QString& chat, const QString& path)
{
    // Whole components are compared, so "a/../b" is refused while "a..b/c" passes.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!TextRules::isUuid(chat) || path.isEmpty() || path.startsWith(QLatin1Char('/')) ||
        pieces.contains(QStringLiteral("..")))
        throw VudiError(QStringLiteral("Choose a file in this workspace."));
}

QString filesPath(const QString& chat, const char* tail)
{
    return QStringLiteral("/api/chats/") + chat + QStringLiteral("/files/") + QLatin1String(tail);
}

// The folder of a workspace path, empty at the workspace root.
QString folderOf(const QString& path)
{
    // Empty parts are skipped: "docs//a.txt" gives "docs", and "a.txt" gives an empty string.
    QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty())
        pieces.removeLast();
    return pieces.join(QLatin1Char('/'));
}

// A name the upload form carries unchanged and the server stores as it is.
bool sendableName(const QString& name)
{
    // Quotes, backslashes and line breaks have a special meaning in the quoted file name of a
    // multipart header, so such a name might not arrive as it was sent.
    const bool plain = std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c == QLatin1Char('"') ||
               c == QLatin1Char('\\');
    });
    return plain && TextRules::trimmed(name) == name;
}

// Not a coroutine: call() takes copies of its arguments.
QCoro::Task<Record> get(VudiAPI& api, const QString& path, const QueryItems& query,
                        Cancellation cancellation)
{
    return api.call(path, QStringLiteral("GET"), std::nullopt, query, std::move(cancellation));
}

// File bytes together with whether the server proved them; openWorkspace() turns missing proof
// into an unprotected document.
struct WorkspaceBytes
{
    QByteArray bytes;
    // The server sent the digest of exactly these bytes.
    bool vouched = false;
};

// Asks the content endpoint first. If it sends a digest, the bytes are rebuilt from the content
// text and checked against it. If not, nothing shows that the text equals the stored bytes, so
// they are fetched from the raw endpoint instead. Chat and path are taken by value so that they
// live in the coroutine's frame across its suspensions.
QCoro::Task<WorkspaceBytes> workspaceBytes(VudiAPI& api, QString chat, QString path,
                                           Cancellation cancellation)
{
    requireWorkspaceFile(chat, path);
    const QueryItems query{{QStringLiteral("path"), path}};
    const Record answer = co_await get(api, filesPath(chat, "content"), query, cancellation);
    // These flags are tested before the content is used, so a binary or cut-off file fails with
    // its own message and not as a digest mismatch.
    if (answer.flag(QStringLiteral("binary")))
        throw notText();
    // A missing size is no refusal. The raw request carries the limit itself, and decode()
    // measures the bytes again on opening.
    const std::optional<qint64> size = answer.number(QStringLiteral("size"));
    if (answer.flag(QStringLiteral("truncated")) || (size && *size > TextDocument::limit))
        throw tooLarge();

    const QString digest = answer.text(QStringLiteral("sha256"));
    if (!digest.isEmpty()) {
        // The digest covers the stored bytes, which differ from the content text when the file
        // is not pure UTF-8.
        QByteArray bytes = answer.text(QStringLiteral("content")).toUtf8();
        if (TextDocument::digest(bytes) != digest)
            throw notText();
        co_return WorkspaceBytes{std::move(bytes), true};
    }

    QNetworkRequest raw = api.request(filesPath(chat, "raw"), query);
    const QByteArray noBody;
    QByteArray bytes;
    try {
        bytes = (co_await api.perform(std::move(raw), "GET", noBody, std::move(cancellation),
                                      TextDocument::limit))
                    .body;
    } catch (const AnswerTooLarge&) {
        throw tooLarge();
    }
    co_return WorkspaceBytes{std::move(bytes), false};
}

// Goes by the server's version list, because the entry passed in may be older than the newest
// version. The entry built from that version serves the download and is kept in the document, and
// the version's id becomes the base, so text and base belong together.
QCoro::Task<TextDocument> openLibrary(VudiAPI& api, TextDocument::Library library,
                                      Cancellation cancellation)
{
    const LibraryHistory::Paths paths = LibraryHistory::history(library.entry);
    const Record answer = co_await get(api, paths.versions, library.location.scope(), cancellation);
    const QList<Record> versions = answer.records(QStringLiteral("versions"));
    if (versions.isEmpty())
        throw VudiError(QStringLiteral("Reload this file and try again."));
    // max_element keeps the first of equal numbers.
    const auto number = [](const Record& version) {
        // A version without a usable number counts as 0 and is chosen only when none has a
        // positive one: of 3, 7 and a missing number, 7 wins.
        return jsonInteger(version.fields().value(QStringLiteral("version"))).value_or(0);
    };
    const Record newest =
        *std::max_element(versions.begin(), versions.end(),
                          [&](const Record& a, const Record& b) { return number(a) < number(b); });

    const Record entry = LibraryHistory::entry(library.entry, newest);
    const QByteArray bytes =
        co_await download(api, entry, library.location, std::move(cancellation));
    TextDocument document{TextDocument::Library{entry, library.location},
                          TextDocument::decode(bytes), newest.id(), false};
    co_return document;
}

QCoro::Task<TextDocument> openWorkspace(VudiAPI& api, TextDocument::Workspace workspace,
                                        Cancellation cancellation)
{
    const WorkspaceBytes read =
        co_await workspaceBytes(api, workspace.chat, workspace.path, std::move(cancellation));
    // The digest is computed here even if the server sent none, since an unprotected save needs it
    // for its own comparison.
    TextDocument document{workspace, TextDocument::decode(read.bytes),
                          TextDocument::digest(read.bytes), !read.vouched};
    co_return document;
}

QCoro::Task<TextDocument> saveLibrary(VudiAPI& api, TextDocument::Library library, QString base,
                                      DraftFile file, QString text, Cancellation cancellation)
{
    Record written;
    try {
        written = co_await LibraryHistory::replace(api, library.entry, std::move(file),
                                                   library.location, base, std::move(cancellation));
    } catch (const VudiError& error) {
        // Other failures pass through unchanged; only a 409 means that the base is stale.
        if (error.status() == 409)
            throw conflict();
        throw;
    }
    // The answer's current version becomes the new base. Keeping the old one would make the next
    // save from this document look stale.
    const QString version = written.text(QStringLiteral("currentVersionId"));
    TextDocument document{TextDocument::Library{written, library.location}, std::move(text),
                          version, false};
    co_return document;
}

// Works on its own copy, which already holds the new text. The base is replaced only after the
// server's answer has been checked, so a failure at any step throws and returns no document.
QCoro::Task<TextDocument> saveWorkspace(VudiAPI& api, TextDocument saved, DraftFile file,
                                        Cancellation cancellation)
{
    const QString chat = std::get<TextDocument::Workspace>(saved.source).chat;
    const QString path = std::get<TextDocument::Workspace>(saved.source).path;
    requireWorkspaceFile(chat, path);
    const QString target = filesPath(chat, "upload");
    // Taken before the file is moved into the upload, because the size check and the new base at
    // the end need the same bytes.
    const QByteArray bytes = file.data();

    Record answer;
    if (!saved.unprotected) {
        // This route names the file and the expected digest in one request, which leaves the
        // comparison to the server.
        const QueryItems query{{QStringLiteral("file"), path},
                               {QStringLiteral("baseSha256"), saved.base}};
        try {
            answer = co_await multipartUpload(api, std::move(file), target, query, cancellation);
        } catch (const VudiError& error) {
            if (error.code() == QLatin1String("file_changed"))
                throw conflict();
            throw;
        }
    } else {
        // The fallback query names only the folder, and the target file follows from the upload's
        // own name. A name altered on the way could therefore write to a different file.
        const QString name = saved.name();
        if (!sendableName(name))
            throw VudiError(QStringLiteral("This server can't save a file named ") + name +
                            QStringLiteral(" safely. Rename it or update the server."));
        // Without a digest from the server, the base is checked here, just before writing.
        const WorkspaceBytes current = co_await workspaceBytes(api, chat, path, cancellation);
        // The reread applies the same refusals as opening, so a file that has become binary or too
        // large since then stops the save before this comparison.
        if (TextDocument::digest(current.bytes) != saved.base)
            throw conflict();
        // For "docs/a.txt" the query carries the folder "docs", and the upload is named "a.txt".
        const QueryItems query{{QStringLiteral("path"), folderOf(path)},
                               {QStringLiteral("overwrite"), QStringLiteral("1")}};
        answer = co_await multipartUpload(api, std::move(file), target, query, cancellation);
    }

    // An answer without an error is not yet a confirmation: the first stored file must have the
    // requested path and the byte count that was sent. An empty list gives an empty record here,
    // which fails the path test because the path is known not to be empty.
    const Record stored = answer.records(QStringLiteral("files")).value(0);
    if (stored.text(QStringLiteral("path")) != path ||
        jsonInteger(stored.fields().value(QStringLiteral("size"))) != bytes.size())
        throw VudiError(QStringLiteral("Save not confirmed. Reload the file to check it."));
    // The flag `unprotected` stays as it was, so a document opened without a server digest takes
    // the fallback route on its next save too.
    saved.base = TextDocument::digest(bytes);
    co_return saved;
}

} // namespace

QCoro::Task<TextDocument> openText(VudiAPI& api, TextDocument::Source source,
                                   Cancellation cancellation)
{
    if (const auto* library = std::get_if<TextDocument::Library>(&source))
        co_return co_await openLibrary(api, *library, std::move(cancellation));
    co_return co_await openWorkspace(api, std::get<TextDocument::Workspace>(source),
                                     std::move(cancellation));
}

QCoro::Task<TextDocument> save(VudiAPI& api, TextDocument document, QString text,
                               Cancellation cancellation)
{
    const QByteArray bytes = text.toUtf8();
    // The limit counts encoded bytes and not characters: 600,000 letters "é" make 1,200,000 bytes
    // and are refused.
    if (bytes.size() > TextDocument::limit)
        throw tooLarge();
    DraftFile file(document.name(), bytes, false);
    if (const auto* library = std::get_if<TextDocument::Library>(&document.source))
        co_return co_await saveLibrary(api, *library, document.base, std::move(file),
                                       std::move(text), std::move(cancellation));
    // Set on the coroutine's own copy, so the caller's document keeps its old text when the save
    // throws.
    document.text = std::move(text);
    co_return co_await saveWorkspace(api, std::move(document), std::move(file),
                                     std::move(cancellation));
}
