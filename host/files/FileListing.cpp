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
    // The sort key: the name canonically composed, as UTF-8, whose byte order is the order of
    // its code points; ASCII names are their own key and share its bytes.
    QByteArray key;
    bool ascii;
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

bool codePointLess(const Name& one, const Name& other)
{
    const int order = one.key.compare(other.key);
    return order != 0 ? order < 0 : one.raw < other.raw;
}

// What of the folder at `path` the denied folders hide: everything, when the folder lies in
// one; otherwise the names of those that are its direct entries.
struct Hidden
{
    bool everything = false;
    QStringList names;
};

Hidden hiddenIn(const QString& path, const QStringList& deny)
{
    Hidden hidden;
    const QString prefix = path + QLatin1Char('/');
    for (const QString& denied : deny) {
        if (Folders::within(path, denied))
            hidden.everything = true;
        else if (denied.startsWith(prefix) && denied.size() > prefix.size() &&
                 denied.indexOf(QLatin1Char('/'), prefix.size()) < 0)
            hidden.names.append(denied.mid(prefix.size()));
    }
    return hidden;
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
            const bool ascii =
                std::all_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) < 0x80; });
            if (ascii)
                names.append({raw, raw, true});
            else
                names.append(
                    {raw, QFile::decodeName(raw).normalized(QString::NormalizationForm_C).toUtf8(),
                     false});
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
    if (name.ascii)
        JsonText::appendAsciiString(out, name.raw);
    else
        JsonText::appendString(out, QFile::decodeName(name.raw));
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

    const Hidden hidden = hiddenIn(path, deny);
    if (hidden.everything)
        names->clear();
    else if (!hidden.names.isEmpty())
        names->removeIf(
            [&](const Name& name) { return hidden.names.contains(QFile::decodeName(name.raw)); });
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
