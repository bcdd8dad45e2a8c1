/*
 * Registers a folder within one turn of the shared chain. The path is resolved, identified and
 * checked against the host's home before Vudi hears of it; Vudi's record then supplies the id. The
 * link's state is committed first and the pending changes in memory are settled after it, so a
 * failed commit leaves them as they were. After each wait the closing token is checked before a
 * member is touched again.
 */
#include "host/voda/folders/RegisteredFolders.h"

#include "host/HostError.h"
#include "host/channel/Wire.h"
#include "host/files/Folders.h"
#include "host/files/Git.h"
#include "host/files/OffThread.h"
#include "host/link/TurnQueue.h"
#include "host/link/VudiLink.h"
#include "host/voda/folders/FolderHost.h"
#include "host/voda/folders/VudiFolders.h"

#include <QScopeGuard>

namespace {

HostError notAFolder()
{
    return HostError(QStringLiteral("not_a_folder"), QStringLiteral("Choose a folder."));
}

HostError hostsState()
{
    return HostError(QStringLiteral("forbidden_path"),
                     QStringLiteral("That folder holds the Velquarin host's own state. Choose "
                                    "another."));
}

HostError noFolder()
{
    return HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no folder."));
}

QString post()
{
    return QStringLiteral("POST");
}

std::optional<QString> gitRoot(const QString& folder)
{
    return Git::text({QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, folder);
}

// Vudi's id of the new record; a value that is no identifier is no folder.
QString recordId(const QJsonObject& record)
{
    // A missing key reads as an undefined value, so an empty record ends in the same
    // "bad_response" as a malformed id.
    const QJsonValue id = record.value(QLatin1String("id"));
    if (!id.isString() || !Wire::validId(id.toString()))
        throw noFolder();
    return id.toString();
}

} // namespace

QCoro::Task<HostState::Folder> RegisteredFolders::addFolder(QString path,
                                                            std::optional<QByteArray> bookmark)
{
    // Drawn before waiting for a turn, so the number marks when the call was made; a withdrawal
    // made during the wait draws its own number afterwards.
    const qint64 revision = m_pending.next();
    // The token and the chain are copied into the coroutine because the object may be destroyed
    // while it waits.
    const Cancellation closing = m_closing;
    const std::shared_ptr<TurnQueue> chain = m_chain;
    co_await TurnQueue::enter(chain);
    // Gives the turn up on every way out, exceptions included; otherwise the operations queued
    // behind would never run.
    const auto leave = qScopeGuard([chain] { chain->leave(); });
    closing.check();

    const std::optional<QString> resolved = Folders::realPath(path);
    if (!resolved)
        throw notAFolder();
    const std::optional<QString> identity = Folders::identity(*resolved);
    if (!identity)
        throw notAFolder();
    if (Folders::within(*resolved, Folders::hostHome()))
        throw hostsState();

    const QString folderPath = *resolved;
    // Captures its own copy of the path, so the lookup depends on nothing in the object.
    const std::function<std::optional<QString>()> lookUp = [folderPath] {
        return gitRoot(folderPath);
    };
    const std::optional<QString> root = co_await OffThread<std::optional<QString>>::run(lookUp);
    closing.check();
    const QJsonObject body = VudiFolders::registration(folderPath, *identity, root);
    const QJsonObject answer = co_await m_host.link().device(post(), VudiFolders::listPath(), body);
    closing.check();
    const QJsonObject record = answer.value(QLatin1String("workspace")).toObject();
    const QString id = recordId(record);

    const QList<HostState::Folder> stored = m_host.link().state().folders;
    // Grants carry over only if id, path and identity all match; another folder now at the same
    // path does not inherit them.
    const auto earlier = std::find_if(stored.cbegin(), stored.cend(), [&](const auto& folder) {
        return folder.id == id && folder.path == folderPath && folder.canonicalId == identity;
    });
    // Read after the request, so a withdrawal or forget made while Vudi was answering still counts
    // below.
    const HostState::Denial pending = m_pending.denial(id).value_or(HostState::Denial());

    const QJsonValue name = record.value(QLatin1String("name"));
    HostState::Folder folder(id, folderPath,
                             name.isString() ? name.toString()
                                             : body.value(QLatin1String("name")).toString());
    folder.canonicalId = identity;
    folder.bookmark = bookmark;
    if (earlier != stored.cend()) {
        // All conditions must hold: with the grant on here and at Vudi, a pending withdrawal of it
        // still stores false.
        folder.appControl = earlier->appControl &&
                            VudiFolders::grantOn(record, VudiFolders::appControl()) &&
                            !pending.app && !pending.forget;
        folder.tavroDelegation = earlier->tavroDelegation &&
                                 VudiFolders::grantOn(record, VudiFolders::tavroDelegation()) &&
                                 !pending.tavro && !pending.forget;
        if (!folder.bookmark)
            folder.bookmark = earlier->bookmark;
    }

    const VudiLink::StateChange store = [folder, revision](HostState& state) {
        // Removing before appending keeps one entry per id.
        state.folders.removeIf([&folder](const auto& other) { return other.id == folder.id; });
        state.folders.append(folder);
        QMap<QString, HostState::Denial> denied =
            state.denied.value_or(QMap<QString, HostState::Denial>());
        // The flags name only the forget: registering again ends that, while pending withdrawals
        // of grants stay.
        PendingChanges::settle(denied, folder.id, false, false, true, revision);
        state.denied = PendingChanges::stored(denied);
    };
    co_await m_host.link().commit(store);
    closing.check();
    m_pending.settle(id, false, false, true, revision);
    m_pending.save();
    m_host.publish();
    co_return folder;
}
