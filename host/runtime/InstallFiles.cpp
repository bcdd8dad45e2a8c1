/*
 * File operations for installers, written on POSIX calls with errors taken from errno. discard()
 * and remove() share removeAt(), which works through open folder descriptors, and differ only in
 * whether its error is thrown. write() and regular() refuse a link as the last part of the path,
 * while exists() and executable() follow links.
 */
#include "host/runtime/InstallFiles.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

std::system_error failure(int error, const char* what, const QString& path)
{
    return std::system_error(error, std::generic_category(),
                             std::string(what) + ' ' + path.toStdString());
}

// Removes what is at `path` below the open folder `parent`; returns the first errno or 0.
int removeAt(int parent, const char* name)
{
    // Tried as a file first, which also removes a link itself. Already missing counts as removed.
    if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT)
        return 0;
    // unlinkat reports a folder as EISDIR on Linux and as EPERM on other POSIX systems; other
    // errors are final.
    if (errno != EISDIR && errno != EPERM)
        return errno;
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since the unlink
    // attempt.
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT ? 0 : errno;
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        const int error = errno;
        ::close(folder);
        // From here on closedir() closes the descriptor; only a failed fdopendir() leaves that to
        // this function.
        return error;
    }
    int first = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray child(entry->d_name);
        if (child == "." || child == "..")
            continue;
        // Goes down relative to the open folder, so renaming a parent meanwhile cannot redirect
        // the removal. An error is remembered and the other entries are still removed.
        const int error = removeAt(::dirfd(listing), entry->d_name);
        if (error != 0 && first == 0)
            first = error;
    }
    ::closedir(listing);
    // After a failed child this usually fails as well with ENOTEMPTY; keeping the first error
    // preserves the cause.
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0)
        first = errno;
    return first;
}

} // namespace

void InstallFiles::discard(const QString& path)
{
    removeAt(AT_FDCWD, native(path).constData());
}

void InstallFiles::remove(const QString& path)
{
    const int error = removeAt(AT_FDCWD, native(path).constData());
    if (error != 0)
        throw failure(error, "Could not remove", path);
}

void InstallFiles::write(const QString& path, const QByteArray& bytes)
{
    const int file = ::open(native(path).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        throw failure(errno, "Could not write", path);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(file, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0) {
            // A signal interrupted the call before any byte was written, so the same range is
            // tried again.
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(file);
            throw failure(error, "Could not write", path);
        }
        // write() may take fewer bytes than offered: if 4096 of 10000 are taken, the next round
        // offers the remaining 5904.
        done += written;
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(file) != 0)
        throw failure(errno, "Could not write", path);
}

std::optional<QByteArray> InstallFiles::regular(const QString& path)
{
    // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a planted pipe from hanging the open; the fstat
    // then judges what was actually opened.
    const int file =
        ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    struct stat info = {};
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        return std::nullopt;
    }
    QFile reader;
    // On success the QFile owns the descriptor and closes it on every later return.
    if (!reader.open(file, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(file);
        return std::nullopt;
    }
    QByteArray bytes = reader.readAll();
    if (reader.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool InstallFiles::exists(const QString& path)
{
    struct stat info = {};
    return ::stat(native(path).constData(), &info) == 0;
}

bool InstallFiles::executable(const QString& path)
{
    struct stat info = {};
    // The file type is tested as well because X_OK also succeeds for a folder that may be
    // searched.
    return ::stat(native(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(native(path).constData(), X_OK) == 0;
}
