/*
 * Turns a JSON answer holding file contents and digests into a folder on disk and returns the path
 * of its index.ts. The answer is checked in memory, file by file and then as a whole, before a
 * staging folder is filled and renamed to a folder named after the bundle digest. The same on-disk
 * check runs before the work, to reuse an earlier install, and again after the rename, so a
 * returned path comes from a folder that has just verified. One mutex is held for the whole
 * install, which keeps two threads from removing and renaming the same folder at once.
 */
#include "host/runtime/PiExtension.h"

#include "host/HostError.h"
#include "host/runtime/InstallFiles.h"
#include "host/signing/Sha256Hex.h"
#include "host/store/HostPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace {

QMutex publishing;

const QString indexName = QStringLiteral("index.ts");
const QString sumsName = QStringLiteral("SHA256SUMS");

HostError noExtension()
{
    return HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no Pi extension."));
}

HostError malformed()
{
    return HostError(QStringLiteral("bad_response"),
                     QStringLiteral("Vudi sent a malformed extension file."));
}

bool isDigest(const QJsonValue& value)
{
    static const QRegularExpression rule(QStringLiteral("^[0-9a-f]{64}$"));
    return value.isString() && rule.match(value.toString()).hasMatch();
}

bool matchesName(const QString& path)
{
    return PiExtension::name().match(path).hasMatch();
}

std::optional<QString> resolved(const QString& path)
{
    // realpath resolves links and ".." and fails when a part of the path is missing, which becomes
    // an empty result here.
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer))
        return std::nullopt;
    return QFile::decodeName(buffer);
}

bool isRealFolder(const QString& path)
{
    // lstat does not follow a final link, so a link that points to a folder is reported as a link
    // and refused.
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct ExtensionFile
{
    QString path;
    QByteArray bytes;
};

} // namespace

const QRegularExpression& PiExtension::name()
{
    // Neither a slash nor a leading dot can match, so a name such as "../x.ts" is refused and a
    // joined path stays in its folder. The required ".ts" also keeps a sent file from taking the
    // place of SHA256SUMS.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9-]+\\.ts$"));
    return pattern;
}

QString PiExtension::install(const QJsonObject& answer, const QString& home)
{
    const QMutexLocker locked(&publishing);

    const QJsonValue bundleValue = answer.value(QLatin1String("sha256"));
    const QJsonValue filesValue = answer.value(QLatin1String("files"));
    const QJsonArray files = filesValue.toArray();
    // all_of is true for an empty list, and toArray gives an empty list for a value that is no
    // array, so both cases are tested separately below.
    const bool allObjects = std::all_of(files.begin(), files.end(),
                                        [](const QJsonValue& file) { return file.isObject(); });
    if (!isDigest(bundleValue) || !filesValue.isArray() || files.isEmpty() || !allObjects)
        throw noExtension();
    const QString bundle = bundleValue.toString();

    const QString extension = HostPaths::directory(home + QStringLiteral("/extension"));
    const QString target = extension + QLatin1Char('/') + bundle;
    // A folder that already verifies ends the call here, before the contents in the answer are
    // looked at.
    if (const std::optional<QString> index = cached(target, bundle))
        return *index;

    QList<ExtensionFile> kept;
    QStringList lines;
    bool hasIndex = false;
    for (const QJsonValue& value : files) {
        const QJsonObject file = value.toObject();
        const QJsonValue path = file.value(QLatin1String("path"));
        const QJsonValue digest = file.value(QLatin1String("sha256"));
        const QJsonValue content = file.value(QLatin1String("content"));
        if (!path.isString() || !digest.isString() || !content.isString() ||
            !matchesName(path.toString()))
            throw malformed();
        const QByteArray bytes = content.toString().toUtf8();
        // The file's digest needs no pattern test of its own: text that is not a digest cannot
        // equal the computed one, and ends as a mismatch.
        if (sha256Hex(bytes) != digest.toString())
            throw HostError(QStringLiteral("checksum_mismatch"),
                            path.toString() + QStringLiteral(" does not match its SHA-256."));
        kept.append({path.toString(), bytes});
        lines.append(path.toString() + QLatin1Char(' ') + digest.toString() + QLatin1Char('\n'));
        hasIndex = hasIndex || path.toString() == indexName;
    }
    // Plain code-unit order: the names and digests are ASCII, so this is byte order too.
    std::sort(lines.begin(), lines.end());
    // Sorting makes the bundle digest independent of the order of files in the answer. For example
    // "a-b.ts" comes before "a.ts", because the hyphen is 45 and the dot 46. These exact bytes are
    // both hashed here and written as SHA256SUMS, so cached can repeat the check from disk.
    const QByteArray sums = lines.join(QString()).toUtf8();
    if (sha256Hex(sums) != bundle || !hasIndex)
        throw HostError(QStringLiteral("checksum_mismatch"),
                        QStringLiteral("The Pi extension does not match its SHA-256."));

    // The stage sits beside the target, so the rename stays within one parent folder, and the UUID
    // keeps two installs of the same bundle from sharing a stage.
    const QString stage =
        HostPaths::directory(extension + QStringLiteral("/.") + bundle + QLatin1Char('-') +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Runs on return and on throw alike. After a successful rename the stage path no longer
    // exists, so the published folder is not touched.
    const auto cleanUp = qScopeGuard([stage] { InstallFiles::discard(stage); });
    for (const ExtensionFile& file : std::as_const(kept))
        InstallFiles::write(stage + QLatin1Char('/') + file.path, file.bytes);
    InstallFiles::write(stage + QLatin1Char('/') + sumsName, sums);

    // The target, if present, has just failed the check. It has to go first because rename cannot
    // replace a folder that is not empty.
    InstallFiles::remove(target);
    // Whether the rename worked is judged by the check below, which reads what is really there.
    std::rename(QFile::encodeName(stage).constData(), QFile::encodeName(target).constData());
    // This also accepts a folder that another process put there in the meantime: the rename then
    // fails, but the content is what was asked for.
    if (const std::optional<QString> index = cached(target, bundle))
        return *index;
    throw HostError(QStringLiteral("install_failed"),
                    QStringLiteral("Could not keep the Pi extension in ") + target +
                        QLatin1Char('.'));
}

// Works from the outside in: the folder's identity, then the digest of its list, then each listed
// file. Any doubt gives an empty result, which install takes as a reason to write the folder
// again.
std::optional<QString> PiExtension::cached(const QString& folder, const QString& bundle)
{
    if (!isRealFolder(folder))
        return std::nullopt;
    const std::optional<QString> real = resolved(folder);
    const std::optional<QString> parent = resolved(QFileInfo(folder).path());
    // Both sides are resolved, so a host home reached through a link still passes, while the
    // folder itself must resolve to the name `bundle` directly under its parent.
    if (!real || !parent || *real != *parent + QLatin1Char('/') + bundle)
        return std::nullopt;

    const std::optional<QByteArray> sums =
        InstallFiles::regular(folder + QLatin1Char('/') + sumsName);
    // The list is tied to the folder's name before any of its lines is used.
    if (!sums || sha256Hex(*sums) != bundle)
        return std::nullopt;

    const QStringList lines = QString::fromUtf8(*sums).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return std::nullopt;
    bool hasIndex = false;
    for (const QString& line : lines) {
        // A good line gives exactly two parts, the name and the digest. The name is matched before
        // it is joined to the folder, so a line cannot lead elsewhere.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2 || !matchesName(parts[0]))
            return std::nullopt;
        const std::optional<QByteArray> bytes =
            InstallFiles::regular(folder + QLatin1Char('/') + parts[0]);
        if (!bytes || sha256Hex(*bytes) != parts[1])
            return std::nullopt;
        hasIndex = hasIndex || parts[0] == indexName;
    }
    if (!hasIndex)
        return std::nullopt;
    return folder + QLatin1Char('/') + indexName;
}
