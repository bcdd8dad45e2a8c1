#include "tests/support/BuildPaths.h"

#include <QFile>
#include <QMimeDatabase>
#include <QStringList>
#include <gtest/gtest.h>

namespace DesktopEntryTestLocal {

// The types the entry declares, as a desktop reads its "MimeType" key.
QStringList declaredTypes()
{
    QFile entry(BuildPaths::desktopEntry());
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    for (const QByteArray& line : entry.readAll().split('\n')) {
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9)).split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

// "Open With" offers the application for a file whose type, or a type it is a kind of, the
// entry declares: every file it takes in, as well as its links.
TEST(DesktopEntryTest, OffersTheApplicationForItsLinksAndEveryFileItTakes)
{
    const QStringList declared = declaredTypes();
    ASSERT_FALSE(declared.isEmpty());
    EXPECT_TRUE(declared.contains(QStringLiteral("x-scheme-handler/velquarin-code")));

    const QMimeDatabase types;
    for (const char* name : {"report.pdf", "photo.jpg", "photo.heic", "notes.txt", "plan.md",
                             "main.cpp", "archive.zip", "data.bin", "README"}) {
        SCOPED_TRACE(name);
        const QMimeType type =
            types.mimeTypeForFile(QString::fromLatin1(name), QMimeDatabase::MatchExtension);
        QStringList kinds = type.allAncestors();
        kinds.prepend(type.name());
        EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [&](const QString& kind) {
            return declared.contains(kind);
        })) << kinds.join(u' ').toStdString();
    }
    // A folder is not taken in.
    EXPECT_FALSE(declared.contains(QStringLiteral("inode/directory")));
}

} // namespace DesktopEntryTestLocal
