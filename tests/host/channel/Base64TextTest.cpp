/*
 * Compares the encoder with Qt's own over many lengths, alignments and contents. Each case goes
 * through written(), which sizes the buffer exactly and checks where the writer stopped.
 */
#include "host/channel/Base64Text.h"
#include "tests/support/ScrambledBytes.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace Base64TextTestLocal {

QByteArray written(QByteArrayView bytes)
{
    // The buffer starts uninitialized, so a character the writer skips is not filled in for it.
    QByteArray text(Base64Text::size(bytes.size()), Qt::Uninitialized);
    const char* end =
        Base64Text::write(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), text.data());
    EXPECT_EQ(end, text.constData() + text.size());
    return text;
}

// Every length around the wide steps (24 bytes, read 28 ahead) and the scalar ones (6, read 8
// ahead), from every alignment: what QByteArray::toBase64() gives.
TEST(Base64TextTest, WritesWhatQtWritesForEveryLengthAndAlignment)
{
    const QByteArray source = scrambledBytes(200);
    for (qsizetype from = 0; from < 4; ++from)
        for (qsizetype size = 0; size + from <= source.size(); ++size) {
            const QByteArrayView bytes = QByteArrayView(source).sliced(from, size);
            ASSERT_EQ(written(bytes), bytes.toByteArray().toBase64())
                << "from " << from << ", " << size << " bytes";
        }
}

TEST(Base64TextTest, WritesEveryCharacterOfALargeBuffer)
{
    // The 5 extra bytes leave 2 after the last full group of three, so the text ends in one "=".
    const QByteArray bytes = scrambledBytes(3 * 1024 * 1024 + 5);
    EXPECT_EQ(written(bytes), bytes.toBase64());
    const QByteArray ones(1000, char(0xff));
    EXPECT_EQ(written(ones), ones.toBase64());
}

} // namespace Base64TextTestLocal
