// Any bytes the agent leaves in its journal, with any replica Vudi claims to hold, are read for
// one replication pass and cut into "replicate" frames. A pass sends whole lines only, an
// append only after the very prefix Vudi holds, a digest of exactly the bytes it names; and the
// frames carry the body whole, in order, each frame the text the codec would write for it.
#include "fuzz/Require.h"
#include "host/channel/Wire.h"
#include "host/session/JournalRead.h"
#include "host/signing/Sha256Hex.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <cstdint>

namespace {

QString journalPath()
{
    static const QTemporaryDir folder;
    return folder.filePath(QStringLiteral("session.jsonl"));
}

QByteArray wholeLines(const QByteArray& bytes)
{
    return bytes.left(bytes.lastIndexOf('\n') + 1);
}

void checkRead(const JournalRead& read, const JournalRead::Request& request,
               const QByteArray& journal)
{
    switch (read.mode) {
    case JournalRead::Mode::nothing:
        require(read.body.isEmpty());
        break;
    case JournalRead::Mode::append:
        require(request.appendable && read.offset == request.replica.offset);
        require(read.prefixSha256 == request.replica.sha256 &&
                sha256Hex(journal.left(read.offset)) == read.prefixSha256);
        require(!read.body.isEmpty() && read.body == wholeLines(journal.mid(read.offset)));
        break;
    case JournalRead::Mode::snapshot:
        require(!read.body.isEmpty() && read.body == wholeLines(journal));
        require(read.offset == read.body.size() && read.prefixSha256 == sha256Hex(read.body));
        break;
    }
}

void checkFrames(const JournalRead& read, const QString& chatId, qsizetype max)
{
    const QJsonObject head{
        {QStringLiteral("type"), QStringLiteral("replicate")},
        {QStringLiteral("chatId"), chatId},
        {QStringLiteral("generation"), 1},
        {QStringLiteral("mode"), read.mode == JournalRead::Mode::append
                                     ? QStringLiteral("append")
                                     : QStringLiteral("snapshot")},
        {QStringLiteral("offset"), read.offset},
        {QStringLiteral("prefixSha256"), read.prefixSha256},
    };
    const QList<QByteArray> texts =
        Wire::encodedChunks(read.body, head, max, Wire::protocolVersion);
    const QList<QJsonObject> frames = Wire::chunks(read.body, head, max);
    require(texts.size() == frames.size() && !texts.isEmpty());
    QByteArray body;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        require(texts.at(i) == Wire::encode(frames.at(i), Wire::protocolVersion).toUtf8());
        QJsonObject frame = Wire::unencoded(texts.at(i));
        require(frame.value(QLatin1String("index")).toInteger() == i);
        require(frame.value(QLatin1String("last")).toBool() == (i + 1 == texts.size()));
        const auto slice =
            QByteArray::fromBase64Encoding(frame.value(QLatin1String("data")).toString().toLatin1(),
                                           QByteArray::AbortOnBase64DecodingErrors);
        require(bool(slice) && (*slice).size() <= max);
        body += *slice;
        for (const QString& key :
             {QStringLiteral("index"), QStringLiteral("last"), QStringLiteral("data")})
            frame.remove(key);
        require(frame == head);
    }
    require(body == read.body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Flags, the largest slice, Vudi's offset (two bytes), the chat id's length, the chat id,
    // then the journal.
    if (size < 5)
        return 0;
    const uint8_t flags = data[0];
    const qsizetype max = data[1] % 64 + 1;
    const qint64 claimed = (qint64(data[2]) << 8 | data[3]) - 1;
    const qsizetype idLength = std::min<qsizetype>(data[4] % 16, qsizetype(size) - 5);
    const QString chatId = QString::fromUtf8(reinterpret_cast<const char*>(data + 5), idLength);
    const QByteArray journal(reinterpret_cast<const char*>(data + 5 + idLength),
                             qsizetype(size) - 5 - idLength);

    QFile file(journalPath());
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    require(file.write(journal) == journal.size());
    file.close();

    const qint64 offset = std::min<qint64>(claimed, journal.size() + 1);
    JournalRead::Request request;
    request.path = journalPath();
    request.replica.offset = offset;
    // Mostly the digest of what Vudi claims; sometimes one that is wrong.
    request.replica.sha256 = flags & 1 ? sha256Hex(journal.left(std::max<qint64>(offset, 0)))
                                       : sha256Hex(journal.left(offset / 2));
    request.appendable = flags & 2;
    // Sometimes read into memory an earlier pass filled with other bytes.
    JournalRead::Request taken = request;
    if (flags & 32)
        taken.buffer = QByteArray(journal.size() / 2 + 3, 'x');
    const JournalRead read = JournalRead::take(std::move(taken));
    checkRead(read, request, journal);
    if (read.mode != JournalRead::Mode::nothing) {
        checkFrames(read, chatId, max);
        checkFrames(read, chatId, Wire::maxChunkBytes);
    }
    return 0;
}
