#include "host/channel/MaskedTextFrame.h"
#include "tests/support/ScrambledBytes.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

namespace MaskedTextFrameTestLocal {

QByteArray written(const QByteArray& text, quint32 key)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    MaskedTextFrame::write(device, text, key);
    return device.data();
}

// What a server reads from one frame: its first byte, the mask bit, the length as the header
// gives it, how many bytes that took, and the unmasked payload.
struct Read
{
    uchar first = 0;
    bool masked = false;
    quint64 length = 0;
    qsizetype lengthBytes = 0;
    QByteArray payload;
};

Read readFrame(const QByteArray& frame)
{
    Read read;
    const auto* bytes = reinterpret_cast<const uchar*>(frame.constData());
    read.first = bytes[0];
    read.masked = bytes[1] & 0x80;
    read.length = bytes[1] & 0x7f;
    if (read.length == 126) {
        read.lengthBytes = 2;
        read.length = qFromBigEndian<quint16>(bytes + 2);
    } else if (read.length == 127) {
        read.lengthBytes = 8;
        read.length = qFromBigEndian<quint64>(bytes + 2);
    }
    const qsizetype keyAt = 2 + read.lengthBytes;
    read.payload = frame.mid(keyAt + 4);
    for (qsizetype i = 0; i < read.payload.size(); ++i)
        read.payload[i] = char(read.payload[i] ^ frame[keyAt + i % 4]);
    return read;
}

struct SizeRow
{
    qsizetype size;
    qsizetype lengthBytes;
};

// The shortest length field that holds the size, on both sides of each limit, and sizes around
// the 32- and 8-byte steps of the masking.
TEST(MaskedTextFrameTest, IsOneFinalMaskedTextFrameThatGivesTheTextBack)
{
    const SizeRow rows[] = {{0, 0},      {1, 0},       {7, 0},       {8, 0},      {31, 0},
                            {33, 0},     {125, 0},     {126, 2},     {127, 2},    {1000, 2},
                            {0xffff, 2}, {0x10000, 8}, {0x10001, 8}, {0x80000, 8}};
    for (const SizeRow& row : rows) {
        const QByteArray text = scrambledBytes(row.size);
        const QByteArray frame = written(text, 0x8a3c51f7);
        ASSERT_GE(frame.size(), 6) << row.size << " bytes";
        const Read read = readFrame(frame);
        EXPECT_EQ(read.first, 0x81) << row.size << " bytes";
        EXPECT_TRUE(read.masked) << row.size << " bytes";
        EXPECT_EQ(read.lengthBytes, row.lengthBytes) << row.size << " bytes";
        EXPECT_EQ(read.length, quint64(row.size)) << row.size << " bytes";
        EXPECT_EQ(frame.size(), 2 + row.lengthBytes + 4 + row.size) << row.size << " bytes";
        EXPECT_EQ(read.payload, text) << row.size << " bytes";
        EXPECT_EQ(text, scrambledBytes(row.size)) << "the caller's copy was masked too";
    }
}

// The key goes on the wire most significant byte first and each byte of the text takes the key
// byte its position picks, from any start in memory.
TEST(MaskedTextFrameTest, MasksEachByteWithTheKeyByteItsPositionPicks)
{
    const quint32 keys[] = {0x01020304, 0xff00ff00, 0x8a3c51f7};
    const QByteArray source = scrambledBytes(140);
    for (const quint32 key : keys)
        for (qsizetype from = 0; from < 4; ++from)
            for (qsizetype size = 0; size + from <= source.size(); ++size) {
                const QByteArrayView text = QByteArrayView(source).sliced(from, size);
                QByteArray out(size, Qt::Uninitialized);
                MaskedTextFrame::mask(text.data(), size, key, out.data());
                for (qsizetype i = 0; i < size; ++i)
                    ASSERT_EQ(uchar(out[i]), uchar(text[i]) ^ uchar(key >> (24 - 8 * (i % 4))))
                        << "key " << key << ", from " << from << ", " << size << " bytes, at " << i;
            }
    EXPECT_EQ(written("x", 0x01020304), QByteArray("\x81\x81\x01\x02\x03\x04") + char('x' ^ 0x01));
}

} // namespace MaskedTextFrameTestLocal
