/*
 * Pins down what files/get answers for folders and files, and when Files::read and Files::list
 * refuse a path that changes under them. Most tests write below work/, ask through the sandbox's
 * session, and compare the JSON result and the raw payload. The last two call the reader and the
 * lister directly with a resolver lambda, so that a swap can be staged at a fixed moment instead
 * of depending on a race.
 */
#include "host/files/Files.h"
#include "host/HostError.h"
#include "tests/host/files/FileSandbox.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the order of the payload, so a test can check sorting with it. A listing without entries
// gives an empty list.
QStringList namesOf(const QJsonObject& listing)
{
    QStringList names;
    for (const QJsonValue& entry : listing[QStringLiteral("entries")].toArray())
        names.append(entry[QStringLiteral("name")].toString());
    return names;
}

// Expected both for a pipe asked for by name and for a directory handed to Files::read.
const HostError notAFile(QStringLiteral("not_a_file"),
                         QStringLiteral("That is not a regular file."));

} // namespace

TEST(Files, ListingShowsTheFirst5000NamesInCodePointOrderAndCountsTheRest)
{
    const FileSandbox sandbox;
    // Makes f0000 to f5000. The zero padding makes text order equal number order, which the
    // expected last name relies on.
    for (int i = 0; i < 5001; ++i)
        sandbox.write(QStringLiteral("work/f%1").arg(i, 4, 10, QLatin1Char('0')), "");
    sandbox.write(QStringLiteral("work/a"), "");
    sandbox.write(QStringLiteral("work/B"), "");

    // Without a path the session's own folder is listed, and its relative path is the empty
    // string.
    const FileAnswer answer = sandbox.get();
    EXPECT_EQ(answer.type, QStringLiteral("file"));
    EXPECT_EQ(answer.result, (QJsonObject{{QStringLiteral("kind"), QStringLiteral("dir")},
                                          {QStringLiteral("path"), QString()}}));
    const QJsonObject listing = FileSandbox::json(answer.payload);
    const QStringList names = namesOf(listing);
    ASSERT_EQ(names.size(), 5000);
    EXPECT_EQ(names.mid(0, 3),
              (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("f0000")}));
    // There are 5003 names in all. B and a come first, leaving room for 4998 of the f names, f0000
    // to f4997; f4998, f4999 and f5000 are the 3 counted as more.
    EXPECT_EQ(names.last(), QStringLiteral("f4997"));
    EXPECT_EQ(listing[QStringLiteral("more")].toInt(), 3);

    // Taking three names away leaves exactly 5000, the largest folder that is listed whole.
    for (const char* name : {"work/a", "work/B", "work/f5000"})
        ASSERT_TRUE(QFile::remove(sandbox.path(QString::fromLatin1(name))));
    // A lone slash means the session's folder too, not the root of the file system.
    const QJsonObject full = FileSandbox::json(sandbox.get(QStringLiteral("/")).payload);
    EXPECT_EQ(full[QStringLiteral("entries")].toArray().size(), 5000);
    EXPECT_EQ(full[QStringLiteral("more")].toInt(), 0);
}

TEST(Files, ListingSortsByCodePointsOfTheComposedName)
{
    const FileSandbox sandbox;
    // The four names tell apart orders that agree on plain ASCII. In UTF-16 the emoji starts with
    // the unit D83D and would sort before FF21, but its code point 1F600 is the larger one.
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QString fullwidth(QChar(0xFF21));
    // As stored this begins with a plain e and would sort before f. Composed it is the single
    // character U+00E9, which sorts after f.
    const QString decomposed = QStringLiteral("e") + QChar(0x0301);
    for (const QString& name : {emoji, fullwidth, decomposed, QStringLiteral("f")})
        sandbox.write(QStringLiteral("work/") + name, "");
    // Composition decides the order only: the name comes back in its decomposed form, as it was
    // written.
    EXPECT_EQ(namesOf(FileSandbox::json(sandbox.get().payload)),
              (QStringList{QStringLiteral("f"), decomposed, fullwidth, emoji}));
}

TEST(Files, TheListingIsCompactJsonTextWhateverTheNames)
{
    const FileSandbox sandbox;
    // Covers characters that JSON must escape, control characters with and without a short escape,
    // DEL, which needs none, and text outside ASCII and outside the 16-bit range. The 7 counts
    // code points: the emoji and the six characters of " smile".
    const QStringList names{QStringLiteral("plain.txt"),
                            QStringLiteral("quote\" and \\ back"),
                            QStringLiteral("tab\there"),
                            QStringLiteral("line\nbreak\r\b\f") + QChar(0x01) + QChar(0x1f),
                            QStringLiteral("del") + QChar(0x7f),
                            QStringLiteral("caf") + QChar(0xe9),
                            QString::fromUcs4(U"\U0001F600 smile", 7)};
    for (const QString& name : names)
        sandbox.write(QStringLiteral("work/") + name, "x");
    // The target does not exist, so this entry would be lost if the listing followed links.
    ASSERT_TRUE(QFile::link(QStringLiteral("gone"), sandbox.path(QStringLiteral("work/dangling"))));
    sandbox.folder(QStringLiteral("work/dir"));
    // QJsonObject keeps its keys sorted, so the comparison below also fixes the order of the keys
    // inside each entry, besides the escapes and the absence of spaces.
    const QByteArray text = sandbox.get().payload;
    // Byte for byte what the JSON writer itself makes of the same values.
    EXPECT_EQ(QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact), text);
    QStringList listed = namesOf(FileSandbox::json(text));
    QStringList expected = names;
    expected << QStringLiteral("dangling") << QStringLiteral("dir");
    // Both sides are sorted the same way because this test is about the set of names, not their
    // order.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
}

TEST(Files, EntriesDescribeTheItemsThemselves)
{
    const FileSandbox sandbox;
    sandbox.write(QStringLiteral("work/text.txt"), "hello");
    sandbox.folder(QStringLiteral("work/dir"));
    ASSERT_TRUE(QFile::link(QStringLiteral("text.txt"), sandbox.path(QStringLiteral("work/ln"))));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(sandbox.path(QStringLiteral("work/pipe"))).constData(), 0600),
        0);
    // Taken from the file system directly, to give the expected modification time independently of
    // the listing.
    struct stat info = {};
    ASSERT_EQ(::lstat(QFile::encodeName(sandbox.path(QStringLiteral("work/text.txt"))).constData(),
                      &info),
              0);

    // A path that is not a string, here the number 5, is taken as no path, so the answer is the
    // listing of the session's folder.
    const QJsonArray entries =
        FileSandbox::json(sandbox.get(5).payload)[QStringLiteral("entries")].toArray();
    ASSERT_EQ(entries.size(), 4);
    // A negative size means that the size is not compared. The test uses it for the directory,
    // whose size depends on the file system.
    const auto entry = [&](int index, const char* name, const char* type, qint64 size) {
        EXPECT_EQ(entries[index][QStringLiteral("name")].toString(), QLatin1String(name));
        EXPECT_EQ(entries[index][QStringLiteral("type")].toString(), QLatin1String(type)) << name;
        if (size >= 0) {
            EXPECT_EQ(entries[index][QStringLiteral("size")].toInteger(), size) << name;
        }
        EXPECT_TRUE(entries[index][QStringLiteral("mtime")].isDouble()) << name;
    };
    entry(0, "dir", "dir", -1);
    // The size is that of the link itself, the 8 characters of its target text.txt, and not the 5
    // bytes of the file it leads to.
    entry(1, "ln", "symlink", 8);
    entry(2, "pipe", "other", 0);
    entry(3, "text.txt", "file", 5);
    // Milliseconds, with the rest of the nanoseconds cut off and not rounded: 1,999,999 ns adds 1
    // ms.
    EXPECT_EQ(entries[3][QStringLiteral("mtime")].toInteger(),
              qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000);

    // The pipe has no writer, so a plain blocking open for reading would hang the test here
    // instead of giving a refusal.
    EXPECT_EQ(FileSandbox::refusalOf([&] { sandbox.get(QStringLiteral("pipe")); }), notAFile);
}

TEST(Files, TheHostHomeIsNeitherListedNorCounted)
{
    const FileSandbox sandbox;
    // Puts the host home inside the session's folder, in place of the one the sandbox set beside
    // it.
    const ScopedVariable home("VELQUARIN_HOST_HOME",
                              QFile::encodeName(sandbox.path(QStringLiteral("work/.host"))));
    sandbox.write(QStringLiteral("work/.host/host.json"), "{}");
    sandbox.write(QStringLiteral("work/visible"), "");
    const QJsonObject listing = FileSandbox::json(sandbox.get().payload);
    EXPECT_EQ(namesOf(listing), QStringList{QStringLiteral("visible")});
    // A hidden entry must not show up as one left out either, as the count would give its presence
    // away.
    EXPECT_EQ(listing[QStringLiteral("more")].toInt(), 0);
    // Asking for the file by name is refused as well; leaving it out of the listing is not enough.
    EXPECT_EQ(FileSandbox::refusalOf([&] { sandbox.get(QStringLiteral(".host/host.json")); }),
              HostError(QStringLiteral("forbidden_path"),
                        QStringLiteral("That path belongs to the Velquarin host itself.")));
}

TEST(Files, AFileGivesItsFirstBytesAndWhatItIs)
{
    const FileSandbox sandbox;
    // 3 MiB, one more than the 2 MiB that are given at most.
    QByteArray big(3 * 1024 * 1024, 'x');
    sandbox.write(QStringLiteral("work/big.txt"), big);
    sandbox.write(QStringLiteral("work/empty"), "");
    ASSERT_TRUE(QFile::link(QStringLiteral("big.txt"), sandbox.path(QStringLiteral("work/ln"))));

    const FileAnswer answer = sandbox.get(QStringLiteral("big.txt"));
    EXPECT_EQ(answer.type, QStringLiteral("file"));
    EXPECT_EQ(answer.payload, big.left(2'097'152));
    EXPECT_EQ(answer.result[QStringLiteral("kind")].toString(), QStringLiteral("file"));
    EXPECT_EQ(answer.result[QStringLiteral("path")].toString(), QStringLiteral("big.txt"));
    // The size is that of the whole file, 3,145,728 bytes, although the payload stops at
    // 2,097,152. The client learns from truncated that the two differ.
    EXPECT_EQ(answer.result[QStringLiteral("size")].toInteger(), 3'145'728);
    EXPECT_TRUE(answer.result[QStringLiteral("truncated")].toBool());
    EXPECT_FALSE(answer.result[QStringLiteral("binary")].toBool());
    // A symbolic link to the file exists already, and it does not count as linked.
    EXPECT_FALSE(answer.result[QStringLiteral("linked")].toBool());
    const QFileInfo info(sandbox.path(QStringLiteral("work/big.txt")));
    EXPECT_EQ(answer.result[QStringLiteral("mtime")].toInteger(),
              info.lastModified().toMSecsSinceEpoch());

    // An empty file is a valid answer with an empty payload, not a refusal, and it counts as text.
    const FileAnswer empty = sandbox.get(QStringLiteral("empty"));
    EXPECT_TRUE(empty.payload.isEmpty());
    EXPECT_EQ(empty.result[QStringLiteral("size")].toInteger(), 0);
    EXPECT_FALSE(empty.result[QStringLiteral("truncated")].toBool());
    EXPECT_FALSE(empty.result[QStringLiteral("binary")].toBool());

    // A link that stays inside the folder is followed for the bytes, while the path in the answer
    // remains the one that was asked for.
    const FileAnswer throughLink = sandbox.get(QStringLiteral("ln"));
    EXPECT_EQ(throughLink.payload, answer.payload);
    EXPECT_EQ(throughLink.result[QStringLiteral("path")].toString(), QStringLiteral("ln"));

    // A second hard link to the same file. From then on linked is true, also when the file is
    // asked for by its first name.
    ASSERT_EQ(::link(QFile::encodeName(sandbox.path(QStringLiteral("work/empty"))).constData(),
                     QFile::encodeName(sandbox.path(QStringLiteral("work/again"))).constData()),
              0);
    EXPECT_TRUE(sandbox.get(QStringLiteral("empty")).result[QStringLiteral("linked")].toBool());
}

TEST(Files, OnlyAZeroByteInTheFirst8000BytesMakesAFileBinary)
{
    const FileSandbox sandbox;
    // Offsets count from 0, so 7999 is the last byte examined and 8000 is the first one outside. A
    // zero byte there leaves the file as text.
    for (const int at : {0, 7999, 8000}) {
        QByteArray content(9000, 'a');
        content[at] = '\0';
        const QString name = QStringLiteral("zero-%1").arg(at);
        sandbox.write(QStringLiteral("work/") + name, content);
        EXPECT_EQ(sandbox.get(name).result[QStringLiteral("binary")].toBool(), at < 8000) << at;
    }
}

TEST(Files, MissingPathsAndUnknownCallsAreRefused)
{
    const FileSandbox sandbox;
    // Lets the second path below start in a folder that exists and go missing after it, while the
    // first is missing at once.
    sandbox.folder(QStringLiteral("work/new"));
    const HostError notFound(QStringLiteral("not_found"),
                             QStringLiteral("No such file or folder."));
    EXPECT_EQ(FileSandbox::refusalOf([&] { sandbox.get(QStringLiteral("nothing")); }), notFound);
    EXPECT_EQ(FileSandbox::refusalOf([&] { sandbox.get(QStringLiteral("new/a/b")); }), notFound);
    EXPECT_EQ(FileSandbox::refusalOf(
                  [&] { Files::answer(QStringLiteral("files/put"), sandbox.session(), {}); }),
              HostError(QStringLiteral("unknown_method"), QStringLiteral("Unknown file call.")));
}

TEST(Files, ReadRefusesALinkOrAFileSwappedAfterItWasResolved)
{
    const FileSandbox sandbox;
    const QString file = sandbox.write(QStringLiteral("work/file"), "inside");
    const QString other = sandbox.write(QStringLiteral("work/other"), "other");
    const QString link = sandbox.path(QStringLiteral("work/link"));
    ASSERT_TRUE(QFile::link(file, link));
    // Makes a resolver that gives the same path each time, whatever is on disk. With it a test
    // decides whether the second look at the path agrees with what was opened.
    const auto resolvingTo = [](const QString& path) {
        return [path] {
            return ResolvedPath{path, QStringLiteral("x"), true};
        };
    };

    EXPECT_EQ(Files::read(file, resolvingTo(file)).bytes, QByteArray("inside"));
    // The resolver agrees with the path here, so this refusal comes from the last part being a
    // link, even though it leads to a file in the same folder.
    EXPECT_EQ(FileSandbox::refusalOf([&] { Files::read(link, resolvingTo(link)); }),
              HostError(QStringLiteral("forbidden_path"),
                        QStringLiteral("The path changed into a link while it was opened.")));
    const HostError changed(QStringLiteral("forbidden_path"),
                            QStringLiteral("The path changed while it was opened."));
    EXPECT_EQ(FileSandbox::refusalOf([&] { Files::read(file, resolvingTo(other)); }), changed);
    // A path that no longer resolves to something existing counts as changed, just like one that
    // resolves to another file.
    EXPECT_EQ(FileSandbox::refusalOf([&] {
                  Files::read(file, [] { return ResolvedPath{QString(), QString(), false}; });
              }),
              changed);
    // The resolver disagrees in this call and in the next, yet neither is reported as changed:
    // failing to open and not being a regular file are found before the paths are compared.
    EXPECT_EQ(FileSandbox::refusalOf([&] {
                  Files::read(sandbox.path(QStringLiteral("work/none")), resolvingTo(file));
              }),
              HostError(QStringLiteral("unreadable"), QStringLiteral("The file cannot be read.")));
    EXPECT_EQ(FileSandbox::refusalOf([&] { Files::read(sandbox.cwd(), resolvingTo(file)); }),
              notAFile);
}

TEST(Files, ListRefusesAFolderSwappedWhileItWasListed)
{
    const FileSandbox sandbox;
    const QString folder = sandbox.folder(QStringLiteral("work/dir"));
    const QString other = sandbox.folder(QStringLiteral("work/other"));
    const QString link = sandbox.path(QStringLiteral("work/link"));
    ASSERT_TRUE(QFile::link(folder, link));
    const HostError changed(QStringLiteral("forbidden_path"),
                            QStringLiteral("The folder changed while it was listed."));
    const auto resolvingTo = [](const QString& path) {
        return [path] {
            return ResolvedPath{path, QStringLiteral("x"), true};
        };
    };

    EXPECT_EQ(FileSandbox::refusalOf([&] { Files::list(folder, resolvingTo(other), {}); }),
              changed);
    // The path still resolves to the same text, but a new folder stands there now.
    EXPECT_EQ(FileSandbox::refusalOf([&] {
                  // The swap runs inside the resolver, after the lister has opened the old folder.
                  // Comparing path texts would miss it, so the folder's identity must be compared.
                  // The old folder lives on as moved, so the new one cannot get its inode.
                  Files::list(folder,
                              [&] {
                                  QDir().rename(folder, sandbox.path(QStringLiteral("moved")));
                                  QDir().mkdir(folder);
                                  return ResolvedPath{folder, QStringLiteral("dir"), true};
                              },
                              {});
              }),
              changed);
    const HostError noFolder(QStringLiteral("not_found"), QStringLiteral("No such folder."));
    // The link leads to a folder that exists, so it is refused for being a link and not for
    // dangling.
    EXPECT_EQ(FileSandbox::refusalOf([&] { Files::list(link, resolvingTo(link), {}); }), noFolder);
    EXPECT_EQ(FileSandbox::refusalOf([&] {
                  Files::list(sandbox.path(QStringLiteral("work/none")), resolvingTo(folder), {});
              }),
              noFolder);
}
