#include "host/session/JournalRead.h"

#include <QFile>
#include <cstring>
#include <sys/stat.h>

namespace {

// Large journals are hashed a piece at a time, never held whole for the digest alone.
constexpr qint64 pieceBytes = 1 << 20;
// A followed body is read in pieces that double from the first size to the largest: the
// follower starts hashing after the first.
constexpr qint64 firstFollowedPieceBytes = 4 * 1024;
constexpr qint64 followedPieceBytes = 128 * 1024;

// A journal that is not a plain file (a pipe) is read from its start only.
bool moveTo(QFile& file, qint64 position)
{
    return file.pos() == position || file.seek(position);
}

// Adds the file's bytes from the digest's offset up to `end`; false when they cannot be read.
bool hashUpTo(QFile& file, JournalDigest& digest, qint64 end)
{
    if (!moveTo(file, digest.offset()))
        return false;
    while (digest.offset() < end) {
        const QByteArray piece = file.read(std::min(pieceBytes, end - digest.offset()));
        if (piece.isEmpty())
            return false;
        digest.add(piece);
    }
    return true;
}

// The bytes from `from` to the end of the file's last whole line, if there is one after `from`.
std::optional<QByteArray> wholeLinesFrom(QFile& file, qint64 from)
{
    if (!moveTo(file, from))
        return std::nullopt;
    QByteArray rest = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Cut in place: the body is the journal's largest copy.
    rest.truncate(rest.lastIndexOf('\n') + 1);
    return rest;
}

// The whole lines of the `size` bytes from `from`, read into the follower's buffer a piece at a
// time, the follower told of each piece that ends a line.
std::optional<QByteArray> followedLinesFrom(QFile& file, qint64 from, qint64 size,
                                            QByteArray& buffer, JournalRead::Follower& follower)
{
    if (!moveTo(file, from))
        return std::nullopt;
    char* const out = buffer.data();
    qint64 read = 0;
    qint64 whole = 0;
    while (read < size) {
        const qint64 piece = std::min(followedPieceBytes, std::max(firstFollowedPieceBytes, read));
        const qint64 got = file.read(out + read, std::min(piece, size - read));
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        const auto* newline = static_cast<const char*>(memrchr(out + read, '\n', size_t(got)));
        read += got;
        if (newline) {
            whole = newline - out + 1;
            follower.wholeLines(whole);
        }
    }
    // A copy of the buffer's start, should the body end before it: the follower may still be
    // hashing the buffer.
    QByteArray lines = buffer;
    lines.truncate(whole);
    return lines;
}

} // namespace

JournalRead JournalRead::take(const Request& request, qint64 deferFrom, Follower* follower)
{
    JournalRead read;
    read.hashed = request.known;
    QFile file(request.path);
    struct stat info = {};
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0)
        return read;
    const SessionMeta::Replica& replica = request.replica;
    const auto hashedHere = [&](JournalDigest digest) {
        return Hashed{std::move(digest), info.st_dev, info.st_ino};
    };
    // What an earlier pass hashed counts only for this same file and a prefix not past Vudi's.
    const bool known = request.known && request.known->device == info.st_dev &&
                       request.known->inode == info.st_ino &&
                       request.known->digest.offset() <= replica.offset;

    // An offset outside the file can never be a prefix Vudi holds.
    if (request.appendable && replica.offset >= 0 && replica.offset <= file.size()) {
        JournalDigest prefix = known ? request.known->digest : JournalDigest();
        if (hashUpTo(file, prefix, replica.offset) && prefix.hex() == replica.sha256) {
            const qint64 size = file.size() - replica.offset;
            const bool followed = follower && S_ISREG(info.st_mode) && size >= deferFrom;
            const std::optional<QByteArray> added =
                followed ? followedLinesFrom(file, replica.offset, size,
                                             follower->begin(hashedHere(prefix), size), *follower)
                         : wholeLinesFrom(file, replica.offset);
            if (!added)
                return read;
            read.hashed = hashedHere(prefix);
            if (added->isEmpty())
                return read;
            read.mode = Mode::append;
            read.offset = replica.offset;
            read.prefixSha256 = replica.sha256;
            read.body = *added;
            if (followed || read.body.size() >= deferFrom)
                read.bodyUnhashed = true;
            else
                read.hashed->digest.add(read.body);
            return read;
        }
    }

    const std::optional<QByteArray> lines = wholeLinesFrom(file, 0);
    if (!lines || lines->isEmpty())
        return read;
    JournalDigest whole;
    whole.add(*lines);
    read.mode = Mode::snapshot;
    read.offset = lines->size();
    read.prefixSha256 = whole.hex();
    read.body = *lines;
    read.hashed = hashedHere(std::move(whole));
    return read;
}

std::optional<JournalRead::Hashed> JournalRead::hashedWithBody() const
{
    std::optional<Hashed> whole = hashed;
    if (whole && bodyUnhashed)
        whole->digest.add(body);
    return whole;
}
