#pragma once

#include "client/stores/ShareTargets.h"
#include "client/stores/SharedDrop.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The folder in which shared items wait until the signed-in application turns them into chat
// drafts. Each drop is a folder named by its id holding "drop.json" and one numbered slot
// folder per file; beside the drops lies "targets.json". The box only deletes folders it laid
// out itself, and never follows a symbolic link while deleting. Folders it creates are private
// to the user (mode 0700); the two JSON files are always replaced atomically, so the share
// program never reads half a file.
class ShareBox
{
public:
    struct Slot
    {
        // Relative to the drop's folder: "<index>/<name>".
        QString path;
        QUrl url;
    };

    explicit ShareBox(QString root) : m_root(std::move(root)) {}

    // `support`/<bundleID>/"Shares"; an empty bundleID stands for this application's id.
    static ShareBox local(const QString& support, const QString& bundleID = {});
    // The box in the user's data folder, else under the user's runtime folder; nothing when
    // the system names neither. Never a folder that other users share, such as /tmp.
    static std::optional<ShareBox> located(const QString& dataFolder, const QString& runtimeFolder);
    // located() with the folders of this session (XDG data home, XDG_RUNTIME_DIR).
    static std::optional<ShareBox> standard();
    static QString applicationId();

    const QString& root() const { return m_root; }

    // Reserves the next slot of `drop` for a file called `named` and creates its folder.
    Slot slot(const SharedDrop& drop, const QString& named) const;
    // Copies a local file into the next slot and appends the slot to the drop's files.
    void add(const QUrl& file, const QString& named, SharedDrop& drop) const;
    void add(const QByteArray& bytes, const QString& named, SharedDrop& drop) const;
    // Writes (or rewrites) "drop.json"; call it after the files are in place.
    void finish(const SharedDrop& drop) const;

    // Every readable drop whose folder is named by its id, oldest first.
    QList<SharedDrop> pending() const;
    // The file of one slot path, only when the path has the slot form.
    std::optional<QUrl> url(const QString& slotPath, const SharedDrop& drop) const;
    // Whether a folder name under the root is a drop folder this box laid out.
    bool made(const QString& name) const;

    void remove(const SharedDrop& drop) const;
    // Every drop folder and "targets.json"; anything else in the box stays.
    void removeAll() const;
    void removeTargets() const;

    std::optional<ShareTargets> targets() const;
    void save(const QList<ShareTarget>& targets, const SignIn& owner) const;

private:
    QString dropFolder(const SharedDrop& drop) const;

    QString m_root;
};
