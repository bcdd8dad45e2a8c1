/*
 * Copies an index through raw descriptors into a newly created file with a random name, and
 * unlinks that name on destruction. Creating the file and filling it count separately: a failed
 * copy still leaves the object valid, with a path at which Git can create an index.
 */
#include "host/files/TemporaryIndex.h"

#include "host/files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copyAll(int from, int to)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write() may take fewer bytes than offered, so the rest is sent from where it stopped; an
        // interrupted call is repeated.
        ssize_t done = 0;
        while (done < got) {
            const ssize_t written = ::write(to, buffer + done, size_t(got - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += written;
        }
    }
}

} // namespace

TemporaryIndex::TemporaryIndex(const QString& source)
    : m_path(QDir::tempPath() + QStringLiteral("/velquarin-index-") +
             QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    const QByteArray target = QFile::encodeName(m_path);
    const FileDescriptor copy(
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.valid())
        return;
    // Set before the copy: the name now belongs to this object, so the destructor removes whatever
    // Git later puts there.
    m_valid = true;
    const FileDescriptor original(
        ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat sourceInfo = {};
    // A source that does not exist, as in a repository where nothing was ever staged, also ends
    // here.
    if (!original.valid() || ::fstat(original.get(), &sourceInfo) != 0 ||
        !copyAll(original.get(), copy.get())) {
        ::unlink(target.constData());
        return;
    }
    // Git trusts an entry's cached stat data only when the file is older than the index
    // itself; a copy stamped "now" would hide an edit made in the second of the last commit.
    const struct timespec times[2] = {sourceInfo.st_atim, sourceInfo.st_mtim};
    ::futimens(copy.get(), times);
}

TemporaryIndex::~TemporaryIndex()
{
    if (m_valid)
        ::unlink(QFile::encodeName(m_path).constData());
}
