#include "host/session/JournalRead.h"

#include "host/session/JournalDigest.h"

#include <QFile>
#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Large journals are hashed a piece at a time, never held whole for the digest alone.
constexpr qint64 pieceBytes = 1 << 20;

// A journal that is not a plain file (a pipe) is read from its start only.
bool moveTo(QFile& file, qint64 position)
{
    return file.pos() == position || file.seek(position);
}

// The digest of the file's first `end` bytes; nothing when they cannot be read.
std::optional<QString> prefixDigest(QFile& file, qint64 end)
{
    if (!moveTo(file, 0))
        return std::nullopt;
    JournalDigest digest;
    while (digest.offset() < end) {
        const QByteArray piece = file.read(std::min(pieceBytes, end - digest.offset()));
        if (piece.isEmpty())
            return std::nullopt;
        digest.add(piece);
    }
    return digest.hex();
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

JournalRead JournalRead::take(Request request)
{
    JournalRead read;
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    const SessionMeta::Replica& replica = request.replica;

    // An offset outside the file can never be a prefix Vudi holds.
    if (request.appendable && replica.offset >= 0 && replica.offset <= file.size() &&
        prefixDigest(file, replica.offset) == replica.sha256) {
        const std::optional<QByteArray> added =
            wholeLinesFrom(file, replica.offset, std::move(request.buffer));
        if (!added)
            return read;
        // Empty, it still holds the memory read into.
        read.body = *added;
        if (added->isEmpty())
            return read;
        read.mode = Mode::append;
        read.offset = replica.offset;
        read.prefixSha256 = replica.sha256;
        return read;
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
    return read;
}
