#include "host/HostError.h"
#include "host/files/FileDescriptor.h"
#include "host/files/FileStat.h"
#include "host/files/Files.h"
#include "host/files/Folders.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>

namespace {

struct Name
{
    QByteArray raw;
    QString text;
    // Canonically composed, so that equal names sort together whatever their form on disk.
    QString key;
};

HostError noFolder()
{
    return HostError(QStringLiteral("not_found"), QStringLiteral("No such folder."));
}

HostError changed()
{
    return HostError(QStringLiteral("forbidden_path"),
                     QStringLiteral("The folder changed while it was listed."));
}

// UTF-16 units ordered as the code points they encode: surrogates sort above U+FFFF.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

bool codePointLess(const Name& one, const Name& other)
{
    const QString& a = one.key;
    const QString& b = other.key;
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointRank(x) < codePointRank(y);
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return one.raw < other.raw;
}

// The names of an open folder, read through its own descriptor.
std::optional<QList<Name>> readNames(int folder)
{
    const int copy = ::dup(folder);
    if (copy < 0)
        return std::nullopt;
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return std::nullopt;
    }
    QList<Name> names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray raw(entry->d_name);
        if (raw != "." && raw != "..") {
            const QString text = QFile::decodeName(raw);
            names.append({raw, text, text.normalized(QString::NormalizationForm_C)});
        }
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(stream);
    if (failed)
        return std::nullopt;
    return names;
}

QJsonObject describe(int folder, const Name& name)
{
    struct stat info = {};
    if (::fstatat(folder, name.raw.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return {{QStringLiteral("name"), name.text},
                {QStringLiteral("type"), QStringLiteral("other")},
                {QStringLiteral("size"), 0},
                {QStringLiteral("mtime"), QJsonValue::Null}};
    }
    QString type = QStringLiteral("other");
    if (S_ISDIR(info.st_mode))
        type = QStringLiteral("dir");
    else if (S_ISLNK(info.st_mode))
        type = QStringLiteral("symlink");
    else if (S_ISREG(info.st_mode))
        type = QStringLiteral("file");
    return {{QStringLiteral("name"), name.text},
            {QStringLiteral("type"), type},
            {QStringLiteral("size"), qint64(info.st_size)},
            {QStringLiteral("mtime"), FileStat::modifiedMilliseconds(info)}};
}

} // namespace

QJsonObject Files::list(const QString& path, const Again& again, const QStringList& deny)
{
    // The names and their attributes come through this descriptor, so a folder swapped for a
    // link after it was resolved is never listed.
    const FileDescriptor folder(::open(QFile::encodeName(path).constData(),
                                       O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat before = {};
    if (!folder.valid() || ::fstat(folder.get(), &before) != 0)
        throw noFolder();
    std::optional<QList<Name>> names = readNames(folder.get());
    if (!names)
        throw noFolder();

    const ResolvedPath now = again();
    struct stat after = {};
    if (!now.exists || now.path != path ||
        ::lstat(QFile::encodeName(now.path).constData(), &after) != 0 ||
        !FileStat::sameItem(before, after))
        throw changed();

    const QString prefix = path + QLatin1Char('/');
    names->removeIf([&](const Name& name) {
        const QString full = prefix + name.text;
        return std::any_of(deny.cbegin(), deny.cend(),
                           [&](const QString& denied) { return Folders::within(full, denied); });
    });
    std::sort(names->begin(), names->end(), codePointLess);

    QJsonArray entries;
    const qsizetype shown = std::min<qsizetype>(names->size(), listLimit);
    for (qsizetype i = 0; i < shown; ++i)
        entries.append(describe(folder.get(), names->at(i)));
    return {{QStringLiteral("entries"), entries},
            {QStringLiteral("more"), qint64(names->size() - shown)}};
}
