#pragma once

#include "client/async/Cancellation.h"
#include "host/store/HostState.h"
#include "host/voda/folders/PendingChanges.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <qcorotask.h>

class FolderHost;
class TurnQueue;

// The folders the person registered for Voda work, their two grants and the changes Vudi has not
// confirmed yet. Turning a grant off and forgetting act here at once and are then sent to Vudi;
// adding a folder and turning a grant on count only once Vudi answers. Registration, grant
// changes, forgets and syncs run one after another, in the order they were called.
//
// Lives on the host's thread with the host and its link; call everything there. Operations still
// waiting when the object goes away end with Cancelled.
class RegisteredFolders
{
public:
    // Picks up the pending changes stored in the link's state.
    explicit RegisteredFolders(FolderHost& host);
    ~RegisteredFolders();
    RegisteredFolders(const RegisteredFolders&) = delete;
    RegisteredFolders& operator=(const RegisteredFolders&) = delete;

    // Registers the folder at `path` with Vudi and stores it; a folder registered before keeps
    // only the grants that are still on here and at Vudi. Throws HostError "not_a_folder",
    // "forbidden_path", "bad_response", and the link's and the save's errors unchanged.
    QCoro::Task<HostState::Folder> addFolder(QString path, std::optional<QByteArray> bookmark);

    // Turns either grant on or off (absent = leave it). A turn-off that Vudi did not confirm
    // still holds here and throws HostError "sync_failed" (the folder's sync error says why);
    // a failed turn-on throws its cause.
    QCoro::Task<void> setGrants(QString id, std::optional<bool> appControl,
                                std::optional<bool> tavroDelegation);

    // Stops the folder's work at once, then removes it at Vudi and here. Throws HostError
    // "sync_failed" when Vudi did not confirm; every sync asks again.
    QCoro::Task<void> forget(QString id);

    // Reconciles the stored folders with Vudi's list. Throws the list request's error, HostError
    // "bad_response" when the answer holds no list, or the save's error.
    QCoro::Task<void> sync();

    // Waits for every write of the pending changes scheduled so far; the last write's failure.
    QCoro::Task<std::optional<QString>> flush();

    // Per folder id, the withdrawals and forget not yet settled with Vudi.
    const QMap<QString, HostState::Denial>& denials() const { return m_pending.denials(); }
    // Per folder id, why the folder is not in step with Vudi.
    const QMap<QString, QString>& syncErrors() const { return m_pending.syncErrors(); }
    // The last change number handed out.
    qint64 revision() const { return m_pending.revision(); }

private:
    FolderHost& m_host;
    PendingChanges m_pending;
    // The one chain the folder operations take turns on.
    std::shared_ptr<TurnQueue> m_chain;
    Cancellation m_closing;
};
