/*
 * Decides containment on what the file system resolves a path to, not on how a request spells it.
 * A request passes a textual check, then a walk up to its nearest existing ancestor, then
 * realpath, and the resolved text is compared with the root and the denied folders. A stored
 * folder is instead recognised by its canonical path together with its device and inode. Nothing
 * is kept open or cached, so a result describes the disk at the moment of the call.
 */
#include "host/files/Folders.h"

#include "host/HostError.h"
#include "host/store/HostPaths.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

constexpr qsizetype pathLimit = 4096;

HostError unavailable(const QString& message)
{
    return HostError(QStringLiteral("workspace_unavailable"), message);
}

HostError forbidden(const QString& message)
{
    return HostError(QStringLiteral("forbidden_path"), message);
}

bool isControl(char32_t codePoint)
{
    const QChar::Category category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// Refuses by text alone, before the disk is touched. Whole segments are compared, so "a..b"
// passes, while "a/../b" is refused although it would stay inside.
bool outside(const QString& relative)
{
    if (relative.toUtf8().size() > pathLimit || relative.startsWith(QLatin1Char('/')))
        return true;
    // Code points rather than UTF-16 units, so that a format character stored as a surrogate pair
    // is still recognised by its category.
    const QList<uint> codePoints = relative.toUcs4();
    for (const uint codePoint : codePoints) {
        if (isControl(char32_t(codePoint)))
            return true;
    }
    return relative.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QStringLiteral(".."));
}

// Drops empty and "." segments: root "/w" with "a//./b/" gives "/w/a/b", and "." alone gives "/w".
QString candidateFor(const QString& root, const QString& relative)
{
    QStringList parts;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            parts.append(part);
    }
    return parts.isEmpty() ? root : root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

std::optional<QString> Folders::identity(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return QString::number(quint64(info.st_dev), 16) + QLatin1Char(':') +
           QString::number(quint64(info.st_ino), 16);
}

void Folders::verify(const QString& path, const std::optional<QString>& id)
{
    const std::optional<QString> real = realPath(path);
    // identity() refuses a link only as the last segment. Comparing with the real path also
    // catches a link higher up, which could lead to the very same inode.
    if (!real || *real != path)
        throw unavailable(path +
                          QStringLiteral(" no longer exists or is reached through a link now."));
    const std::optional<QString> now = identity(path);
    if (!id || !now || *id != *now)
        throw unavailable(path + QStringLiteral(" is another folder now: it was moved, replaced or "
                                                "recreated. Forget it and add it again."));
}

QString Folders::hostHome()
{
    const QString home = HostPaths::home();
    return realPath(home).value_or(QDir::cleanPath(home));
}

QStringList Folders::deny(const QString& cwd, const QString& chatId)
{
    const QString home = hostHome();
    const QString own = home + QStringLiteral("/worktrees/") + chatId;
    // The worktree lies under the home, so denying the home would refuse every path in it.
    if (within(cwd, own))
        return {};
    return {home};
}

ResolvedPath Folders::inside(const QString& root, const QString& path, const QStringList& deny)
{
    // all_of() is true for empty text, so "", "/" and "//" name the root itself; other paths with
    // a leading slash are refused by outside().
    const bool onlySlashes =
        std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c == u'/'; });
    const QString relative = onlySlashes ? QString() : path;
    if (outside(relative))
        throw forbidden(QStringLiteral("That path is outside this folder."));

    QString candidate = candidateFor(root, relative);
    QStringList missing;
    // With root "/w", path "a/b/c" and only "/w/a" on disk, this ends with candidate "/w/a" and
    // missing ["b", "c"]. lstat() makes a dangling link count as present, so it stops the walk and
    // realPath() refuses it, instead of its name passing as merely missing.
    for (;;) {
        struct stat info = {};
        if (::lstat(QFile::encodeName(candidate).constData(), &info) == 0)
            break;
        if (candidate == root)
            throw unavailable(root + QStringLiteral(" no longer exists."));
        const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
        missing.prepend(candidate.mid(slash + 1));
        candidate = parentOf(candidate);
    }
    const std::optional<QString> real = realPath(candidate);
    if (!real)
        throw forbidden(QStringLiteral(
            "That path leads outside this folder (a link that cannot be resolved)."));
    // The missing names can be joined as plain text: outside() has ruled out "..", and what does
    // not exist cannot be a link.
    const QString full =
        missing.isEmpty() ? *real : *real + QLatin1Char('/') + missing.join(QLatin1Char('/'));
    if (!within(full, root))
        throw forbidden(QStringLiteral("That path leaves this folder."));
    for (const QString& denied : deny) {
        if (within(full, denied))
            throw forbidden(QStringLiteral("That path belongs to the Velquarin host itself."));
    }
    return {full, relative, missing.isEmpty()};
}

std::optional<QString> Folders::realPath(const QString& path)
{
    // Given a null buffer, realpath() allocates the result with malloc, hence free() below.
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

bool Folders::within(const QString& path, const QString& folder)
{
    // The slash test keeps "/work2" from counting as part of "/work".
    return path == folder ||
           (path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == u'/');
}
