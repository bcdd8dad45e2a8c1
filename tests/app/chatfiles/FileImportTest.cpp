/*
 * Checks how a chosen file is read into a draft and how an export is written back to disk, using
 * real files in a temporary folder that goes away with the fixture. Imports are awaited to their
 * end and their failures compared by the sentence they carry. Exports are checked by reading the
 * target afterwards, and the names proposed for them by a table.
 */
#include "app/chatfiles/FileImport.h"
#include "app/chatfiles/ExportedFile.h"
#include "client/api/Error.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace FileImportTestLocal {

class FileImportTest : public testing::Test
{
protected:
    // The file is closed when the local QFile goes out of scope, so a caller can read the full
    // bytes from the returned path.
    QString file(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QFile made(path);
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(bytes);
        return path;
    }

    // A file of `size` zero bytes that takes no room on disk.
    QString sized(const QString& name, qint64 size) const
    {
        const QString path = folder.filePath(name);
        QFile made(path);
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        EXPECT_TRUE(made.resize(size));
        return path;
    }

    // An empty result means the import was accepted. Exceptions other than Error pass through and
    // fail the test.
    static QString refusal(const QString& path)
    {
        try {
            awaitTask(FileImport::importOriginal(path));
        } catch (const Error& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir folder;
};

// The limit is inclusive: 33,554,432 bytes pass and one more is refused. A folder gets the same
// sentence as a file that is too large, and an empty file is accepted.
TEST_F(FileImportTest, TakesOneFileUpTo32MiB)
{
    const QString tooLarge = u"Select one file up to 32 MB."_s;
    QDir(folder.path()).mkdir(u"folder"_s);
    struct Case
    {
        const char* name;
        QString path;
        QString refused;
    };
    const Case cases[] = {
        {"exactly 32 MiB", sized(u"full.bin"_s, FileImport::limit), QString()},
        {"one byte more", sized(u"over.bin"_s, FileImport::limit + 1), tooLarge},
        {"a folder", folder.filePath(u"folder"_s), tooLarge},
        {"an empty file", sized(u"empty.txt"_s, 0), QString()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(refusal(test.path), test.refused);
    }
}

TEST_F(FileImportTest, KeepsTheBytesAndTheNameOfAPhoto)
{
    // The length is given because the literal holds zero bytes; without it the array would end
    // after four bytes.
    QByteArray photo("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 12);
    photo.append(QByteArray(4096, '\x7F'));
    photo.append("\xFF\xD9", 2);
    const DraftFile draft =
        awaitTask(FileImport::importOriginal(file(u"Holiday 2026.JPG"_s, photo)));
    EXPECT_EQ(draft.name(), u"Holiday 2026.JPG"_s);
    EXPECT_EQ(draft.data(), photo);
    // A photo name and photo bytes don't turn the draft into an image: it stays a plain file with
    // its bytes unchanged.
    EXPECT_FALSE(draft.image());
    EXPECT_FALSE(draft.uploadedName());
}

TEST_F(FileImportTest, AMissingFileFailsWithItsOwnSentence)
{
    // The wording is left open; it only has to exist and differ from the size refusal.
    EXPECT_FALSE(refusal(folder.filePath(u"gone.txt"_s)).isEmpty());
    EXPECT_NE(refusal(folder.filePath(u"gone.txt"_s)), u"Select one file up to 32 MB."_s);
}

TEST_F(FileImportTest, AnExportIsWrittenWholeOrNotAtAll)
{
    const QString empty = folder.filePath(u"empty.bin"_s);
    // Writing no bytes still has to create the file.
    ExportedFile(QByteArray()).write(empty);
    ASSERT_TRUE(QFile::exists(empty));
    EXPECT_EQ(QFileInfo(empty).size(), 0);

    const QString report = file(u"q3.csv"_s, "old");
    ExportedFile("a,b\n1,2\n").write(report);
    QFile written(report);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a,b\n1,2\n"));

    // The rename over a folder fails at the commit; the folder stays a folder.
    QDir(folder.path()).mkdir(u"taken"_s);
    const QString taken = folder.filePath(u"taken"_s);
    EXPECT_THROW(ExportedFile("x").write(taken), Error);
    EXPECT_TRUE(QFileInfo(taken).isDir());
    // A missing parent folder is reported as an error.
    EXPECT_THROW(ExportedFile("x").write(folder.filePath(u"missing/x.txt"_s)), Error);
}

// Control characters go first and the result is judged afterwards: a dot, a bell and a dot become
// "..", which is then replaced by "file" like an empty name. Letters and signs beyond ASCII stay.
TEST_F(FileImportTest, TheProposedNameLosesControlCharacters)
{
    const std::pair<QString, QString> cases[] = {
        {u"q3.csv"_s, u"q3.csv"_s},
        {u"re\u0000port\n.txt"_s, u"report.txt"_s},
        {u"\t\r"_s, u"file"_s},
        {QString(), u"file"_s},
        {u"."_s, u"file"_s},
        {u".."_s, u"file"_s},
        {u".\u0007."_s, u"file"_s},
        {u"caf\u00E9 \u00B7 notes.md"_s, u"caf\u00E9 \u00B7 notes.md"_s},
    };
    for (const auto& [name, proposed] : cases)
        EXPECT_EQ(ExportedFile::proposedName(name), proposed) << name.toStdString();
}

} // namespace FileImportTestLocal
