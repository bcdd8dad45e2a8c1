#pragma once

#include <QString>

class VudiLink;

// What the folder operations need of the host object. Everything is called on the host's
// thread, where the link lives too.
class FolderHost
{
public:
    virtual ~FolderHost() = default;

    // The signed-in device's link: its state holds the stored folders and pending changes.
    virtual VudiLink& link() = 0;

    // Applies the pending withdrawals (RegisteredFolders::denials()) to the host's folder list,
    // stops the busy sessions whose folder no longer allows work, then tells the app the status.
    virtual void enforce() = 0;

    // Takes the link's stored folders as the host's folder list, then enforce().
    virtual void publish() = 0;

    // A forgotten folder: every session whose workspace is `folderId` is stopped by "host", its
    // launch in progress abandoned and its agent process ended.
    virtual void stopWork(const QString& folderId) = 0;
};
