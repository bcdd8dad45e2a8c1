/*
 * Checks that Files::list gives, byte for byte, the JSON that Qt's own writer produces for the
 * same folder. expectSameBytes() lets make() create items from a table, has objectListing() read
 * the folder on its own for the expected text, then runs the real listing. Both passes lose the
 * vanishing items between reading the names and looking at them, so these are created a second
 * time in between. Names stay raw bytes throughout, as not every one is valid UTF-8.
 */
#include "host/files/FileStat.h"
#include "host/files/Files.h"
#include "tests/host/files/FileSandbox.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileListingTextTestLocal {

// Decides how make() creates an item and how unmake() removes it, so a new kind needs a branch in
// make(), and one in unmake() if unlink() can't remove it.
enum class Kind
{
    file,
    folder,
    link,
    danglingLink,
    // Neither folder, link nor regular file, so it covers the type "other" for an entry that does
    // exist.
    pipe,
    // Removed after its name was read and before it was looked at.
    vanishing,
};

struct Item
{
    // Kept as bytes because decoding a name that isn't valid UTF-8 loses what is needed to open it
    // again. It also serves as the content of a file.
    QByteArray name;
    Kind kind;
};

const Item items[] = {
    {"plain.txt", Kind::file},
    {"UPPER", Kind::file},
    {"-dash", Kind::file},
    {"~tilde", Kind::file},
    {"quote\" and \\ back", Kind::file},
    {"tab\there", Kind::file},
    {"line\nbreak\r\b\f\x01\x1f", Kind::file},
    {"del\x7f", Kind::file},
    {"caf\xc3\xa9", Kind::file},
    // The same name decomposed: it sorts with the composed one, after it by its bytes.
    {"cafe\xcc\x81", Kind::file},
    {"\xef\xbc\xa1 fullwidth", Kind::file},
    {"\xf0\x9f\x98\x80 smile", Kind::file},
    {"\xe6\x97\xa5\xe6\x9c\xac", Kind::file},
    {"bad\xff\xfe utf-8", Kind::file},
    {"dir", Kind::folder},
    {"link", Kind::link},
    {"dangling", Kind::danglingLink},
    {"pipe", Kind::pipe},
    {"vanishing", Kind::vanishing},
};

// A failed ASSERT leaves only this function; the caller goes on with the item missing.
void make(const QString& folder, const Item& item)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + item.name;
    switch (item.kind) {
    case Kind::file:
    case Kind::vanishing: {
        // Creating and truncating lets a vanishing item be made again after it was removed.
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(descriptor, 0) << item.name.toStdString();
        // Writing the name as content gives files different sizes: plain.txt holds 9 bytes.
        ASSERT_EQ(::write(descriptor, item.name.constData(), size_t(item.name.size())),
                  item.name.size());
        ::close(descriptor);
        break;
    }
    case Kind::folder:
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        break;
    case Kind::link:
        ASSERT_EQ(::symlink("plain.txt", path.constData()), 0);
        break;
    case Kind::danglingLink:
        ASSERT_EQ(::symlink("gone", path.constData()), 0);
        break;
    case Kind::pipe:
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
        break;
    }
}

// Shared by both passes, so that the same entries are missing when each comes to look at them.
void removeVanishing(const QString& folder, const QList<Item>& inside)
{
    for (const Item& item : inside)
        if (item.kind == Kind::vanishing)
            ::unlink((QFile::encodeName(folder) + '/' + item.name).constData());
}

// Code points of the composed name, then the name's bytes.
bool listedBefore(const QByteArray& one, const QByteArray& other)
{
    // Compares code points because UTF-16 units order differently: U+FF21 comes before U+1F600,
    // yet the latter's first unit, D83D, is below FF21.
    const auto key = [](const QByteArray& raw) {
        return QFile::decodeName(raw).normalized(QString::NormalizationForm_C).toUcs4();
    };
    const QList<uint> a = key(one);
    const QList<uint> b = key(other);
    if (a != b)
        return std::lexicographical_compare(a.cbegin(), a.cend(), b.cbegin(), b.cend());
    // Different byte names can compose to the same text. Without this tie-break their order would
    // depend on how the folder was read.
    return one < other;
}

// The listing as an object per entry turned into compact text by Qt's own JSON writer: the
// form the answer always had, which the text written straight into a buffer must match.
QByteArray objectListing(const QString& folder, const QList<Item>& inside)
{
    QList<QByteArray> names;
    DIR* stream = ::opendir(QFile::encodeName(folder).constData());
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(stream);
    std::sort(names.begin(), names.end(), listedBefore);
    // Must come after the names are read and before lstat(), or the vanishing items would be
    // absent from the list or present as ordinary files.
    removeVanishing(folder, inside);

    QJsonArray entries;
    for (const QByteArray& name : names) {
        struct stat info = {};
        const QString text = QFile::decodeName(name);
        // lstat() describes a link itself, so a dangling one is still a "symlink". When it fails,
        // the name stays listed as "other" with size 0 and a null time.
        if (::lstat((QFile::encodeName(folder) + '/' + name).constData(), &info) != 0) {
            entries.append(QJsonObject{{QStringLiteral("name"), text},
                                       {QStringLiteral("type"), QStringLiteral("other")},
                                       {QStringLiteral("size"), 0},
                                       {QStringLiteral("mtime"), QJsonValue::Null}});
            continue;
        }
        QString type = QStringLiteral("other");
        if (S_ISDIR(info.st_mode))
            type = QStringLiteral("dir");
        else if (S_ISLNK(info.st_mode))
            type = QStringLiteral("symlink");
        else if (S_ISREG(info.st_mode))
            type = QStringLiteral("file");
        entries.append(
            QJsonObject{{QStringLiteral("name"), text},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("size"), qint64(info.st_size)},
                        {QStringLiteral("mtime"), FileStat::modifiedMilliseconds(info)}});
    }
    // QJsonObject keeps its keys sorted, so an entry is written as mtime, name, size, type
    // whatever the order above. The listing has to use that order too.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("entries"), entries}, {QStringLiteral("more"), 0}})
        .toJson(QJsonDocument::Compact);
}

// Removes what make() made: by their bytes, as the sandbox's own removal goes by names decoded
// as UTF-8 and leaves the others behind.
void unmake(const QString& folder, const QList<Item>& inside)
{
    // Vanishing items are already gone by now; unlink() then fails without effect.
    for (const Item& item : inside) {
        const QByteArray path = QFile::encodeName(folder) + '/' + item.name;
        if (item.kind == Kind::folder)
            ::rmdir(path.constData());
        else
            ::unlink(path.constData());
    }
}

// The listing's answer for a folder holding `inside`, compared with the object-built one.
void expectSameBytes(const FileSandbox& sandbox, const QString& name, const QList<Item>& inside)
{
    const QString folder = sandbox.folder(name);
    for (const Item& item : inside)
        make(folder, item);
    const QByteArray expected = objectListing(folder, inside);
    // objectListing() has removed these. The other items are left alone, so their times and sizes
    // are the same for both passes.
    for (const Item& item : inside)
        if (item.kind == Kind::vanishing)
            make(folder, item);
    // The callback removes the vanishing items while the listing runs. The bytes can match only if
    // list() calls it after reading the names and before looking at the entries.
    const QByteArray listed = Files::list(folder,
                                          [&] {
                                              removeVanishing(folder, inside);
                                              return ResolvedPath{folder, name, true};
                                          },
                                          {});
    EXPECT_EQ(listed, expected);
    unmake(folder, inside);
}

TEST(FileListingText, EachKindOfNameIsWrittenAsTheObjectsWere)
{
    const FileSandbox sandbox;
    // Each item gets its own numbered folder, so a mismatch points to a single name. Here "link"
    // has no plain.txt beside it and dangles too.
    for (qsizetype i = 0; i < qsizetype(std::size(items)); ++i) {
        SCOPED_TRACE(items[i].name.toStdString());
        expectSameBytes(sandbox, QStringLiteral("one-%1").arg(i), {items[i]});
    }
}

TEST(FileListingText, AFolderOfEveryKindIsWrittenAsTheObjectsWere)
{
    const FileSandbox sandbox;
    // All items together also test the sort order and the separators between entries, which
    // folders of one item can't show.
    expectSameBytes(sandbox, QStringLiteral("all"),
                    QList<Item>(std::begin(items), std::end(items)));
}

} // namespace FileListingTextTestLocal
