/*
 * Reads the start of a file through one descriptor, so that all checks and bytes concern the same
 * item. The file is opened and examined first, then again() resolves the requested path anew, and
 * only if both lead to the same device and inode are bytes read.
 */
#include "host/HostError.h"
#include "host/files/FileDescriptor.h"
#include "host/files/FileStat.h"
#include "host/files/Files.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

HostError unreadable()
{
    return HostError(QStringLiteral("unreadable"), QStringLiteral("The file cannot be read."));
}

} // namespace

FileContent Files::read(const QString& path, const Again& again)
{
    // Not blocking: a file swapped for a pipe must not hang the request before fstat sees it.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        // With O_NOFOLLOW, open reports a link in the last place of the path as ELOOP.
        if (errno == ELOOP)
            throw HostError(QStringLiteral("forbidden_path"),
                            QStringLiteral("The path changed into a link while it was opened."));
        throw unreadable();
    }
    struct stat opened = {};
    if (::fstat(file.get(), &opened) != 0)
        throw unreadable();
    if (!S_ISREG(opened.st_mode))
        throw HostError(QStringLiteral("not_a_file"),
                        QStringLiteral("That is not a regular file."));

    // O_NOFOLLOW guards only the last part of the path. A parent folder swapped for a link shows
    // up here, so this must come after the open.
    const ResolvedPath now = again();
    struct stat resolved = {};
    if (!now.exists || ::stat(QFile::encodeName(now.path).constData(), &resolved) != 0 ||
        !FileStat::sameItem(opened, resolved))
        throw HostError(QStringLiteral("forbidden_path"),
                        QStringLiteral("The path changed while it was opened."));

    FileContent content;
    content.size = qint64(opened.st_size);
    content.links = qint64(opened.st_nlink);
    // Reserves no more than readLimit, however large the file says it is.
    content.bytes.reserve(qsizetype(std::clamp<qint64>(content.size, 0, readLimit)));
    char buffer[65536];
    while (content.bytes.size() < readLimit) {
        // Asks only for what the limit still allows: with 10,000 bytes left, 10,000 and not
        // 65,536.
        const size_t wanted =
            size_t(std::min<qint64>(sizeof buffer, readLimit - content.bytes.size()));
        const ssize_t got = ::read(file.get(), buffer, wanted);
        // A signal interrupted the call before any byte arrived, so it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw unreadable();
        if (got == 0)
            break;
        content.bytes.append(buffer, qsizetype(got));
    }
    return content;
}
