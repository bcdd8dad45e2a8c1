/*
 * Downloads the Node archive, compares it with a pinned digest, unpacks it with tar in a staging
 * folder and publishes the result, unless an executable Node is already in place. Redirects are
 * followed by hand, one request per hop, and all hops share one temporary file that only a 200
 * answer writes to. The digest is compared before tar runs, so a mismatch ends the install with
 * nothing unpacked. The temporary file and the staging folder are both cleaned up on leaving the
 * install, also when it throws.
 */
#include "host/runtime/PiRuntime.h"

#include "client/api/TransportError.h"
#include "client/async/DeleteLater.h"
#include "host/HostError.h"
#include "host/link/ServerAddress.h"
#include "host/runtime/InstallFiles.h"
#include "host/signing/Sha256Hex.h"
#include "host/store/HostPaths.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QUuid>
#include <qcoronetworkreply.h>

namespace {

QString downloadingText()
{
    return QStringLiteral("Downloading Node ") + NodeRelease::version() + QChar(0x2026);
}

QString stageName()
{
    return QStringLiteral("/.stage-") +
           QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString archiveTemplate()
{
    // QTemporaryFile replaces the six X's with a unique part and keeps the suffix.
    return QDir::tempPath() + QStringLiteral("/velquarin-node-XXXXXX.tar.gz");
}

QString executableIn(const QString& folder)
{
    return folder + QStringLiteral("/bin/node");
}

QString tarProgram()
{
    return QStringLiteral("/usr/bin/tar");
}

QStringList unpacking(const QString& archive, const QString& stage)
{
    // tar does not create the folder given with -C, so the stage must exist before it runs.
    return {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), stage};
}

HostError unsupported()
{
    return HostError(QStringLiteral("unsupported"), QStringLiteral("No Node build for ") +
                                                        NodeRelease::platformKey() +
                                                        QLatin1Char('.'));
}

HostError notDownloaded()
{
    return HostError(QStringLiteral("download_failed"),
                     QStringLiteral("Node could not be downloaded."));
}

HostError unsaved(const QString& path, const QString& reason)
{
    return HostError(QStringLiteral("download_failed"),
                     QStringLiteral("Could not save the Node download to ") + path +
                         QStringLiteral(": ") + reason);
}

HostError mismatch()
{
    return HostError(QStringLiteral("checksum_mismatch"),
                     QStringLiteral("The Node download does not match its pinned SHA-256."));
}

// Hashes the file through a memory map, so that the archive is never copied into memory.
QString digestOf(QFile& file)
{
    const qint64 size = file.size();
    // An empty file cannot be mapped, so it is hashed on its own.
    if (size == 0)
        return sha256Hex(QByteArray());
    uchar* mapped = file.map(0, size);
    if (!mapped) {
        // Without a map the file is read whole. The download left the position at its end, so it
        // must go back to the start first.
        file.seek(0);
        return sha256Hex(file.readAll());
    }
    const QString digest =
        sha256Hex(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size));
    // The byte array above only points into the map, so the map may go only after the hash is
    // done.
    file.unmap(mapped);
    return digest;
}

// Mirrors and distribution sites send the archive elsewhere; a loop or a long chain is refused.
constexpr int mostRedirects = 5;

bool isRedirect(int status)
{
    // 300 and 304 are left out: neither tells the client to go on to one new address.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Where a redirect may lead: https anywhere, plain http only to this computer, as for Vudi.
bool mayFollow(const QUrl& target)
{
    try {
        // Called only for its check: a HostError means no, and the address it returns is dropped.
        serverAddress(target.toString());
        return true;
    } catch (const HostError&) {
        return false;
    }
}

// Without a Location header, `location` stays an empty URL. That is not valid, so the caller
// refuses such a redirect.
struct Fetched
{
    int status = 0;
    QUrl location;
};

// One GET of url. A 200 answer is streamed into file; any other is read and dropped. No answer
// at all is a TransportError.
QCoro::Task<Fetched> fetch(QNetworkAccessManager* network, QUrl url, QSslConfiguration tls,
                           QTemporaryFile* file)
{
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    LaterPtr<QNetworkReply> reply(network->get(request));
    // Turns null when the reply is destroyed, so a late call of save does nothing.
    const QPointer<QNetworkReply> watched(reply.get());
    // Shared because connect stores a copy of the lambda, and the coroutine must see the text that
    // copy sets.
    const auto unwritten = std::make_shared<QString>();
    const auto save = [watched, file, unwritten] {
        if (!watched || !unwritten->isEmpty())
            return;
        const QVariant status = watched->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Read before the status is tested, so the body of a redirect or an error page is dropped
        // and the file is still empty when the 200 answer comes.
        const QByteArray chunk = watched->readAll();
        if (status.toInt() != 200 || chunk.isEmpty())
            return;
        if (file->write(chunk) != chunk.size()) {
            *unwritten = file->errorString();
            // Ends the reply early, which also ends the wait below, since the rest of the archive
            // could not be kept.
            watched->abort();
        }
    };
    QObject::connect(reply.get(), &QIODevice::readyRead, save);

    co_await reply.get();
    // Picks up bytes that arrived with the end of the reply and were not announced by another
    // readyRead.
    save();

    // Comes before the reply's own error: after an abort that would only say the request was
    // cancelled and hide why the write failed.
    if (!unwritten->isEmpty())
        throw unsaved(file->fileName(), *unwritten);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw TransportError(reply->errorString(), reply->error());
    Fetched fetched;
    fetched.status = status.toInt();
    // A connection cut midway still has status 200, so the error must be looked at too. For other
    // statuses, such as 404, Qt also sets an error, and the caller judges those by status.
    if (fetched.status == 200 && reply->error() != QNetworkReply::NoError)
        throw TransportError(reply->errorString(), reply->error());
    const QByteArray location = reply->rawHeader(QByteArray("Location"));
    // A relative location such as "/b/node.tar.gz" keeps the scheme and host of the address just
    // asked.
    if (!location.isEmpty())
        fetched.location = url.resolved(QUrl::fromEncoded(location));
    co_return fetched;
}

// The archive streamed into a temporary file that is removed with the returned object, after at
// most five safe redirects. A 200 answer only: anything else is "download_failed"; no answer at
// all is a TransportError.
QCoro::Task<std::unique_ptr<QTemporaryFile>> download(QUrl url, QSslConfiguration tls)
{
    auto file = std::make_unique<QTemporaryFile>(archiveTemplate());
    if (!file->open())
        throw unsaved(file->fileTemplate(), file->errorString());

    LaterPtr<QNetworkAccessManager> network(new QNetworkAccessManager);
    // Qt would otherwise follow redirects itself, and mayFollow would not see the hops.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    network->setCookieJar(nullptr);
    network->setCache(nullptr);

    // Plain pointers are lent to fetch; their owners live in this coroutine's frame, which
    // outlasts each awaited fetch.
    QNetworkAccessManager* manager = network.get();
    QTemporaryFile* target = file.get();
    QUrl next = url;
    for (int redirects = 0;; ++redirects) {
        const Fetched fetched = co_await fetch(manager, next, tls, target);
        if (fetched.status == 200)
            break;
        // `redirects` counts hops already taken: values 0 to 4 may follow another, and at 5 the
        // sixth answer must be the archive itself.
        const bool follow = isRedirect(fetched.status) && redirects < mostRedirects &&
                            fetched.location.isValid() && mayFollow(fetched.location);
        if (!follow)
            throw notDownloaded();
        next = fetched.location;
    }
    // tar opens the file by name, so bytes still in Qt's buffer have to reach it first.
    if (!file->flush())
        throw unsaved(file->fileName(), file->errorString());
    co_return file;
}

} // namespace

QCoro::Task<QString> PiRuntime::installNode(QString runtime, Log log, NodeRelease release)
{
    const QString name = NodeRelease::folderName();
    const QString node = executableIn(runtime + QLatin1Char('/') + name);
    if (InstallFiles::executable(node))
        co_return node;

    // A platform without an entry gives an empty text and is refused before any request is made.
    const QString pinned = release.digests.value(NodeRelease::platformKey());
    if (pinned.isEmpty())
        throw unsupported();

    if (log)
        log(downloadingText());
    // Must stay alive until tar has finished, because destroying it deletes the archive.
    const std::unique_ptr<QTemporaryFile> archive =
        co_await download(release.archiveUrl(), release.tls);
    if (digestOf(*archive) != pinned)
        throw mismatch();

    // Unpacked under `runtime` and not in the temporary folder, which may be on another file
    // system that a rename cannot cross.
    const QString stage = HostPaths::directory(runtime + stageName());
    const auto cleanUp = qScopeGuard([stage] { InstallFiles::discard(stage); });
    QStringList arguments = unpacking(archive->fileName(), stage);
    co_await run(tarProgram(), std::move(arguments));
    // A folder whose node is not executable counts as absent here, so publish must not keep it
    // as a finished install (it would be downloaded again at every start, and never run).
    if (!InstallFiles::executable(node))
        InstallFiles::discard(runtime + QLatin1Char('/') + name);
    // The archive holds one top folder called `name`, so that inner folder is moved and the guard
    // removes the emptied stage.
    publish(stage + QLatin1Char('/') + name, runtime + QLatin1Char('/') + name, node);
    co_return node;
}
