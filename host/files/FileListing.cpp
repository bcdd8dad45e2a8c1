#include "host/HostError.h"
#include "host/files/FileDescriptor.h"
#include "host/files/FileStat.h"
#include "host/files/Files.h"
#include "host/files/Folders.h"
#include "host/files/JsonText.h"

#include <QFile>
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
            // ASCII names are their own canonical form and decode as Latin-1.
            const bool ascii =
                std::all_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) < 0x80; });
            if (ascii) {
                const QString text = QString::fromLatin1(raw);
                names.append({raw, text, text});
            } else {
                const QString text = QFile::decodeName(raw);
                names.append({raw, text, text.normalized(QString::NormalizationForm_C)});
            }
        }
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(stream);
    if (failed)
        return std::nullopt;
    return names;
}

// One entry as {"mtime","name","size","type"}: the keys in the order a JSON object keeps them.
void describe(QByteArray& out, int folder, const Name& name)
{
    struct stat info = {};
    const bool known = ::fstatat(folder, name.raw.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    const char* type = "other";
    if (known && S_ISDIR(info.st_mode))
        type = "dir";
    else if (known && S_ISLNK(info.st_mode))
        type = "symlink";
    else if (known && S_ISREG(info.st_mode))
        type = "file";
    out.append("{\"mtime\":");
    if (known)
        JsonText::appendInteger(out, FileStat::modifiedMilliseconds(info));
    else
        out.append("null");
    out.append(",\"name\":");
    JsonText::appendString(out, name.text);
    out.append(",\"size\":");
    JsonText::appendInteger(out, known ? qint64(info.st_size) : 0);
    out.append(",\"type\":\"");
    out.append(type);
    out.append("\"}");
}

} // namespace

QByteArray Files::list(const QString& path, const Again& again, const QStringList& deny)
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

    const qsizetype shown = std::min<qsizetype>(names->size(), listLimit);
    QByteArray out;
    out.reserve(32 + shown * 96);
    out.append("{\"entries\":[");
    for (qsizetype i = 0; i < shown; ++i) {
        if (i > 0)
            out.append(',');
        describe(out, folder.get(), names->at(i));
    }
    out.append("],\"more\":");
    JsonText::appendInteger(out, qint64(names->size() - shown));
    out.append('}');
    return out;
}
