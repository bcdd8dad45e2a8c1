#include "host/session/JournalRead.h"

#include <QFile>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {

// Large journals are hashed a piece at a time, never held whole for the digest alone.
constexpr qint64 pieceBytes = 1 << 20;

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

// The bytes from `from` to the end of the file's last whole line, if there is one after `from`,
// read into `into` (in place when nothing else holds it).
std::optional<QByteArray> wholeLinesFrom(QFile& file, qint64 from, QByteArray into = {})
{
    if (!moveTo(file, from))
        return std::nullopt;
    const qint64 size = file.size() - from;
    if (file.isSequential()) {
        into = file.readAll();
    } else {
        into.resize(std::max<qint64>(size, 0));
        const qint64 got = into.isEmpty() ? 0 : file.read(into.data(), into.size());
        if (got < 0)
            return std::nullopt;
        into.truncate(got);
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Cut in place: the body is the journal's largest copy.
    into.truncate(into.lastIndexOf('\n') + 1);
    return into;
}

} // namespace

JournalRead JournalRead::take(Request request, qint64 deferFrom, Source source)
{
    JournalRead read;
    read.hashed = request.known;
    QFile file(request.path);
    struct stat info = {};
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &info) != 0 ||
        (source == Source::plainFileOnly && !S_ISREG(info.st_mode)))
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
            const std::optional<QByteArray> added =
                wholeLinesFrom(file, replica.offset, std::move(request.buffer));
            if (!added)
                return read;
            read.hashed = hashedHere(prefix);
            // Empty, it still holds the memory read into.
            read.body = *added;
            if (added->isEmpty())
                return read;
            read.mode = Mode::append;
            read.offset = replica.offset;
            read.prefixSha256 = replica.sha256;
            if (read.body.size() >= deferFrom)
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
