/*
 * Keeps shared items on disk, from reserving a slot to reading and deleting whole drops. A caller
 * adds the files first, each add() recording its slot path in the drop, and then calls finish(),
 * whose "drop.json" is what lets pending() see the folder. Drop folders are deleted only after
 * made() has recognized the layout that slot() and finish() produce. The object holds just the
 * root path, so the state shared between calls is the disk itself and the drop passed in.
 */
#include "client/stores/ShareBox.h"

#include "client/api/VudiError.h"
#include "client/stores/FileTree.h"
#include "client/text/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString dropFile = QStringLiteral("drop.json");
const QString targetsFile = QStringLiteral("targets.json");
constexpr QDir::Filters everyEntry =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// The last component of a path, as the share program names it: trailing slashes do not count,
// and a name made only of slashes is "/".
QString lastComponent(QString name)
{
    // The size test keeps a lone slash: "a/b//" is cut to "a/b", while "//" ends as "/".
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    if (name == QLatin1String("/"))
        return name;
    // Without a slash lastIndexOf() gives -1, so mid(0) returns the whole name.
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// Hidden names are kept out of the box; they are also what "." and ".." would need.
QString safeName(const QString& named)
{
    // The path is cut before the dots are stripped: "../.profile" becomes ".profile" and then
    // "profile", while ".." loses everything and falls back to the fixed name.
    QString name = lastComponent(named);
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    name.remove(0, dots);
    if (name.isEmpty() || name == QLatin1String("/"))
        return QStringLiteral("Shared file");
    return name;
}

bool isDigits(const QString& text)
{
    // all_of() is true for an empty range, hence the separate test. Only ASCII digits pass, the
    // form in which slot() writes its index.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// A real folder that can be listed; a symbolic link to one does not count.
bool isListableFolder(const QString& path)
{
    // isDir() follows links, so the link test has to stand beside it. Entering the folder needs
    // the execute permission as well as the read permission.
    const QFileInfo info(path);
    return !info.isSymLink() && info.isDir() && info.isReadable() && info.isExecutable();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, which the JSON readers turn into nothing,
    // so callers need no separate check for a missing file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in an
    // earlier step leaves the previous content in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw VudiError(QStringLiteral("%1 could not be saved: %2.")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace

ShareBox ShareBox::local(const QString& support, const QString& bundleID)
{
    const QString folder = bundleID.isEmpty() ? applicationId() : bundleID;
    return ShareBox(support + QLatin1Char('/') + folder + QStringLiteral("/Shares"));
}

std::optional<ShareBox> ShareBox::located(const QString& dataFolder, const QString& runtimeFolder)
{
    if (!dataFolder.isEmpty())
        return local(dataFolder);
    if (!runtimeFolder.isEmpty())
        return local(runtimeFolder);
    return std::nullopt;
}

std::optional<ShareBox> ShareBox::standard()
{
    return located(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                   qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString ShareBox::applicationId()
{
    return QStringLiteral("com.velquarin.voda");
}

QString ShareBox::dropFolder(const SharedDrop& drop) const
{
    return m_root + QLatin1Char('/') + drop.id;
}

ShareBox::Slot ShareBox::slot(const SharedDrop& drop, const QString& named) const
{
    // The index is the number of files already recorded, so with two files "photo.jpg" gets
    // "2/photo.jpg". Reserving does not advance it: the path must be appended to the drop before
    // the next slot is reserved, or both would share one folder.
    const QString path = QString::number(drop.files.size()) + QLatin1Char('/') + safeName(named);
    const QString file = dropFolder(drop) + QLatin1Char('/') + path;
    FileTree::makePrivateFolders(QFileInfo(file).path());
    return Slot{path, QUrl::fromLocalFile(file)};
}

void ShareBox::add(const QUrl& file, const QString& named, SharedDrop& drop) const
{
    if (!file.isLocalFile())
        throw VudiError(QStringLiteral("Only files on this computer can be shared."));
    const Slot reserved = slot(drop, named);
    QFile source(file.toLocalFile());
    // QFile::copy() never overwrites, so a file already at the reserved path makes this fail.
    if (!source.copy(reserved.url.toLocalFile()))
        throw VudiError(
            QStringLiteral("%1 could not be copied: %2.")
                .arg(QDir::toNativeSeparators(file.toLocalFile()), source.errorString()));
    // Recorded only after the copy succeeded: when add() throws, the drop's list is unchanged and
    // the next call reserves the same index.
    drop.files.append(reserved.path);
}

void ShareBox::add(const QByteArray& bytes, const QString& named, SharedDrop& drop) const
{
    const Slot reserved = slot(drop, named);
    QFile target(reserved.url.toLocalFile());
    // write() may only fill a buffer, so flush() brings out an error such as a full disk before
    // the slot is recorded.
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.flush())
        throw VudiError(
            QStringLiteral("%1 could not be saved: %2.")
                .arg(QDir::toNativeSeparators(target.fileName()), target.errorString()));
    drop.files.append(reserved.path);
}

void ShareBox::finish(const SharedDrop& drop) const
{
    const QString folder = dropFolder(drop);
    // A drop with text alone never went through slot(), so its folder may not exist yet.
    FileTree::makePrivateFolders(folder);
    writeAtomically(folder + QLatin1Char('/') + dropFile, drop.toJson());
}

QList<SharedDrop> ShareBox::pending() const
{
    QList<SharedDrop> drops;
    // Entries that are not drops, "targets.json" among them, yield no readable "drop.json" and are
    // skipped without an error.
    for (const QString& name : QDir(m_root).entryList(everyEntry, QDir::Name)) {
        const std::optional<SharedDrop> drop = SharedDrop::fromJson(
            readFile(m_root + QLatin1Char('/') + name + QLatin1Char('/') + dropFile));
        // The id comes back in canonical form, so a folder that spells it differently, or a copy
        // under another name, is passed over.
        if (drop && drop->id == name)
            drops.append(*drop);
    }
    // The stable sort keeps drops with equal times in the name order of the listing, so the result
    // does not vary between calls.
    std::stable_sort(drops.begin(), drops.end(), [](const SharedDrop& a, const SharedDrop& b) {
        return a.created < b.created;
    });
    return drops;
}

std::optional<QUrl> ShareBox::url(const QString& slotPath, const SharedDrop& drop) const
{
    // "3/a.txt" passes; "3/a/b.txt" has too many parts, "../a.txt" fails the digit test, and the
    // leading-dot test stops "3/..". Whether the file exists is not checked.
    const QStringList parts = slotPath.split(QLatin1Char('/'));
    if (parts.size() != 2 || !isDigits(parts.at(0)) || parts.at(1).isEmpty() ||
        parts.at(1).startsWith(QLatin1Char('.')))
        return std::nullopt;
    return QUrl::fromLocalFile(dropFolder(drop) + QLatin1Char('/') + slotPath);
}

bool ShareBox::made(const QString& name) const
{
    if (!TextRules::isUuid(name) || TextRules::uuidText(name) != name)
        return false;
    const QString folder = m_root + QLatin1Char('/') + name;
    if (!isListableFolder(folder))
        return false;
    for (const QString& entry : QDir(folder).entryList(everyEntry)) {
        // "drop.json" is accepted but not required, so a drop abandoned before finish() still
        // counts as made and can be removed.
        if (entry == dropFile)
            continue;
        const QString slotFolder = folder + QLatin1Char('/') + entry;
        // An empty slot is allowed because slot() creates the folder before its file arrives. A
        // second entry in a slot, or a stray file beside the slots, disqualifies the whole drop
        // folder.
        if (!isDigits(entry) || !isListableFolder(slotFolder) ||
            QDir(slotFolder).entryList(everyEntry).size() > 1)
            return false;
    }
    return true;
}

void ShareBox::remove(const SharedDrop& drop) const
{
    if (made(drop.id))
        FileTree::removeTree(dropFolder(drop));
}

void ShareBox::removeAll() const
{
    if (!QFileInfo(m_root).isDir())
        return;
    removeTargets();
    for (const QString& name : QDir(m_root).entryList(everyEntry)) {
        if (made(name))
            FileTree::removeTree(m_root + QLatin1Char('/') + name);
    }
}

void ShareBox::removeTargets() const
{
    QFile::remove(m_root + QLatin1Char('/') + targetsFile);
}

std::optional<ShareTargets> ShareBox::targets() const
{
    return ShareTargets::fromJson(readFile(m_root + QLatin1Char('/') + targetsFile));
}

void ShareBox::save(const QList<ShareTarget>& targets, const SignIn& owner) const
{
    // QSaveFile does not create folders, and the root may be absent when no drop was ever added.
    FileTree::makePrivateFolders(m_root);
    writeAtomically(m_root + QLatin1Char('/') + targetsFile, ShareTargets{owner, targets}.toJson());
}
