/*
 * Checks how Importer turns files and image bytes into DraftFile attachments, and which sentence
 * it throws as a VudiError when it refuses one. The fixture writes real files into a temporary
 * folder for the document path, while the photo tests hand over bytes made in memory by the PNG
 * and JPEG helpers. Results are decoded again, so sizes and pixels are checked on what would be
 * attached. The last test runs the async forms against the same expectations.
 */
#include "app/conversation/attachments/Importer.h"
#include "client/api/VudiError.h"
#include "tests/support/AwaitTask.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The limits written out rather than taken from the code: 20 MiB, and 200 KiB of text.
constexpr qsizetype largestFile = 20'971'520;
// Applies only when textOnly is set; the other limit covers files in chats that take any document.
constexpr qsizetype largestTextFile = 204'800;

const QString tooLarge = QStringLiteral("Choose a file up to 20 MB.");
const QString notText = QStringLiteral(
    "Chat accepts photos and text files up to 200 KB. Use an Agent chat for other documents.");

// Turns a throw into a value that can be compared. An empty result means that nothing was thrown,
// and an exception of another type passes through and fails the test.
QString errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const VudiError& error) {
        return error.message();
    }
    return {};
}

// PNG input lets the tests see the conversion: whatever comes back as JPEG must have been encoded
// anew.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// A JPEG whose EXIF block says the camera was turned: orientation 6 means the stored pixels
// must be turned a quarter clockwise to stand upright.
QByteArray jpegTurned(int width, int height, quint16 orientation)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A dark left column marks which way the picture ends up.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 4; ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 95);
    QByteArray jpeg = buffer.data();

    // A minimal big-endian TIFF block: the header points to offset 8, where the single directory
    // follows at once. Lengths are passed explicitly because the bytes contain zeros, at which a
    // plain C string would end.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // Orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    // The value field is four bytes wide and a SHORT fills the first two, so two zeros pad it.
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4); // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // The segment length counts its own two bytes but not the marker. Here the payload is 6 + 26 =
    // 32 bytes, so 34 is written, high byte first.
    const quint16 length = quint16(payload.size() + 2);
    QByteArray app1("\xff\xe1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xff);
    app1 += payload;
    // The EXIF segment goes right after the two-byte start marker, ahead of the segments the
    // encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QImage decoded(const DraftFile& file)
{
    return QImage::fromData(file.data(), "JPEG");
}

class ImporterTest : public testing::Test
{
protected:
    // The file is flushed and closed when QFile goes out of scope on return, so the importer finds
    // all the bytes. EXPECT is used because ASSERT cannot return from a function that yields a
    // value.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // Each test has its own fixture and so its own folder, removed with it; rows can reuse a name
    // such as notes.txt without meeting.
    QTemporaryDir folder;
};

struct DocumentCase
{
    const char* name;
    const char* file;
    QByteArray data;
    bool textOnly;
    // Empty: accepted as a file that is not a photo.
    QString error;
};

void PrintTo(const DocumentCase& row, std::ostream* out)
{
    *out << row.name;
}

// ImporterTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class DocumentTest : public ImporterTest, public testing::WithParamInterface<DocumentCase>
{};

} // namespace

TEST_P(DocumentTest, AppliesTheSizeAndTextRules)
{
    const DocumentCase& row = GetParam();
    const QString path = write(QString::fromUtf8(row.file), row.data);
    // A refused row ends here, since there is no DraftFile to look at. Accepted rows must keep
    // name and bytes unchanged.
    if (!row.error.isEmpty()) {
        EXPECT_EQ(errorOf([&] { Importer::document(path, row.textOnly); }), row.error);
        return;
    }
    const DraftFile file = Importer::document(path, row.textOnly);
    EXPECT_EQ(file.name(), QString::fromUtf8(row.file));
    EXPECT_EQ(file.data(), row.data);
    EXPECT_FALSE(file.image());
    EXPECT_FALSE(file.uploadedName().has_value());
}

// Both limits are tested from each side: 20,971,520 bytes pass and 20,971,521 do not, and for text
// 204,800 pass and 204,801 do not. Content matters only with textOnly: a zero byte, a stray 0xff
// or a sequence cut off after 0xc3 is refused there, while blob.bin with such bytes passes without
// it. The literal "a\xff" "b" is split because the hex escape would otherwise swallow the b.
INSTANTIATE_TEST_SUITE_P(
    Files, DocumentTest,
    testing::Values(
        DocumentCase{
            "largest_file_in_agent_chat", "data.bin", QByteArray(largestFile, '\x01'), false, {}},
        DocumentCase{"one_byte_more_in_agent_chat", "data.bin", QByteArray(largestFile + 1, '\x01'),
                     false, tooLarge},
        DocumentCase{"binary_in_agent_chat", "blob.bin", QByteArray("\0\xff\x10", 3), false, {}},
        DocumentCase{"largest_text", "notes.txt", QByteArray(largestTextFile, 'a'), true, {}},
        DocumentCase{"one_byte_more_text", "notes.txt", QByteArray(largestTextFile + 1, 'a'), true,
                     notText},
        DocumentCase{"empty_file_in_chat", "empty.txt", QByteArray(), true, {}},
        DocumentCase{"text_with_zero_byte", "notes.txt", QByteArray("ab\0cd", 5), true, notText},
        DocumentCase{"invalid_utf8", "notes.txt",
                     QByteArray("a\xff"
                                "b"),
                     true, notText},
        DocumentCase{"cut_off_utf8", "notes.txt", QByteArray("caf\xc3"), true, notText},
        DocumentCase{"utf8_text", "notes.md", QString::fromUtf8("Grüße — 𝄞\n").toUtf8(), true, {}},
        DocumentCase{"binary_in_chat", "blob.bin", QByteArray("\x01\x02\xff", 3), true, notText}));

// A folder gets the size sentence. For a missing file only this much is fixed: there is a message,
// and it is a different one.
TEST_F(ImporterTest, AFolderOrAMissingFileIsRefused)
{
    EXPECT_EQ(errorOf([&] { Importer::document(folder.path(), false); }), tooLarge);
    const QString missing =
        errorOf([&] { Importer::document(folder.filePath(QStringLiteral("gone.txt")), false); });
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_NE(missing, tooLarge);
}

// The text-only rule does not reach images. The PNG comes back under a new name and with the JPEG
// start bytes, at its own size because 300 x 200 needs no scaling.
TEST_F(ImporterTest, ImageFilesBecomePhotosInEveryKindOfChat)
{
    const QString path = write(QStringLiteral("diagram.png"), png(300, 200));
    for (const bool textOnly : {true, false}) {
        const DraftFile file = Importer::document(path, textOnly);
        EXPECT_EQ(file.name(), QStringLiteral("Photo.jpg"));
        EXPECT_TRUE(file.image());
        EXPECT_TRUE(file.data().startsWith("\xff\xd8"));
        EXPECT_EQ(decoded(file).size(), QSize(300, 200));
    }
}

// The same PNG bytes are a plain file as picture.bin, while text named fake.png is taken down the
// photo path and fails there, although its content would pass as a document.
TEST_F(ImporterTest, TheNameDecidesWhetherAFileIsAPhoto)
{
    const QByteArray picture = png(40, 30);
    EXPECT_FALSE(Importer::document(write(QStringLiteral("picture.bin"), picture), false).image());
    EXPECT_EQ(errorOf([&] {
                  Importer::document(write(QStringLiteral("fake.png"), QByteArray("text")), false);
              }),
              QStringLiteral("Could not read the selected photo."));
}

TEST(ImporterPhotos, TheLongerSideIsAtMost2048)
{
    struct Row
    {
        QSize given;
        QSize expected;
    };
    // Both sides shrink by one factor: 4000 x 3000 is scaled by 2048 / 4000 = 0.512, which gives
    // 2048 x 1536. A side of exactly 2048 is left alone, and smaller pictures are not enlarged.
    const Row rows[] = {
        {{4000, 3000}, {2048, 1536}},
        {{3000, 4000}, {1536, 2048}},
        {{2048, 100}, {2048, 100}},
        {{640, 480}, {640, 480}},
    };
    for (const Row& row : rows) {
        const DraftFile file = Importer::jpeg(png(row.given.width(), row.given.height()));
        EXPECT_EQ(decoded(file).size(), row.expected)
            << row.given.width() << "x" << row.given.height();
        EXPECT_EQ(file.name(), QStringLiteral("Photo.jpg"));
        EXPECT_TRUE(file.image());
    }
}

TEST(ImporterPhotos, OrientationIsAppliedAndNotCarriedOn)
{
    const DraftFile file = Importer::jpeg(jpegTurned(400, 200, 6));
    const QImage upright = decoded(file);
    ASSERT_EQ(upright.size(), QSize(200, 400));
    // Turned a quarter clockwise, the dark left column is now at the top.
    EXPECT_LT(qGray(upright.pixel(100, 20)), 60);
    // The dark column is 400 / 4 = 100 pixels wide, so after the turn it fills rows 0 to 99: row
    // 20 is dark and row 380 white. The bounds 60 and 200 leave room for JPEG loss.
    EXPECT_GT(qGray(upright.pixel(100, 380)), 200);
    // Read again with orientation applied, it stays as it is: no tag turns it a second time.
    QBuffer buffer;
    buffer.setData(file.data());
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    EXPECT_EQ(reader.read().size(), QSize(200, 400));
}

// The id belongs to the attachment, not to its content, so it cannot serve to find duplicates.
TEST(ImporterPhotos, TheSameBytesTwiceAreTwoAttachments)
{
    const QByteArray bytes = png(20, 20);
    EXPECT_NE(Importer::jpeg(bytes).id(), Importer::jpeg(bytes).id());
}

TEST(ImporterPhotos, EachStageFailsWithItsOwnSentence)
{
    const QString unreadable = QStringLiteral("Could not read the selected photo.");
    EXPECT_EQ(errorOf([] { Importer::jpeg(QByteArray("not an image")); }), unreadable);
    EXPECT_EQ(errorOf([] { Importer::jpeg(QByteArray()); }), unreadable);
    // Sixty bytes hold the PNG signature and header but not the whole picture, so the failure
    // comes after the format has been recognised.
    EXPECT_EQ(errorOf([] { Importer::jpeg(png(50, 50).left(60)); }), unreadable);

    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    // A buffer open only for reading takes no output, so a sound image fails here with the
    // sentence about preparing. Below, a writable buffer with a null image reaches the encoder and
    // fails there.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_EQ(errorOf([&] { Importer::encode(image, readOnly); }),
              QStringLiteral("Could not prepare this photo."));

    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(errorOf([&] { Importer::encode(QImage(), target); }),
              QStringLiteral("Could not encode the photo."));
}

TEST_F(ImporterTest, TheAsyncFormsGiveWhatTheBlockingOnesGive)
{
    const QString path = write(QStringLiteral("diagram.png"), png(30, 20));
    const DraftFile file = awaitTask(Importer::documentAsync(path, true));
    EXPECT_TRUE(file.image());
    EXPECT_EQ(decoded(awaitTask(Importer::jpegAsync(png(30, 20)))).size(), QSize(30, 20));
    // The error must cross from the task to the waiting caller with its type kept, since callers
    // catch VudiError.
    EXPECT_THROW(awaitTask(Importer::documentAsync(folder.path(), false)), VudiError);
}
