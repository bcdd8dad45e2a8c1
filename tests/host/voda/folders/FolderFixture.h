/*
 * Wires the folder operations to a recording host and a link to the fake Vudi, so that a test can
 * prepare a state, run an operation and read back requests, stored state and host calls. open()
 * builds the chain and has to run before state(), host or registered is used. The other helpers
 * make matching pieces: folders on disk with their stored form, and the JSON with which Vudi
 * answers.
 */
#pragma once

#include "host/files/Folders.h"
#include "host/store/HostPaths.h"
#include "host/voda/folders/FolderHost.h"
#include "host/voda/folders/RegisteredFolders.h"
#include "tests/host/LinkFixture.h"
#include "tests/support/AwaitTask.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Shows only id, path and grants: two folders that differ in name, bookmark or canonicalId look
// alike in a failure message.
inline void PrintTo(const HostState::Folder& folder, std::ostream* out)
{
    *out << qPrintable(folder.id) << " " << qPrintable(folder.path) << " app " << folder.appControl
         << " tavro " << folder.tavroDelegation;
}

inline void PrintTo(const HostState::Denial& denial, std::ostream* out)
{
    // An unset counter prints as "-", so it is not mistaken for 0: {3, 3, none} gives "app 3 tavro
    // 3 forget -".
    const auto counter = [](const std::optional<qint64>& value) {
        return value ? std::to_string(*value) : std::string("-");
    };
    *out << "app " << counter(denial.app) << " tavro " << counter(denial.tavro) << " forget "
         << counter(denial.forget);
}

// Vudi failing a request: HostError "internal", "Vudi broke.", 500.
inline FakeReply broken()
{
    return FakeReply::error(500, QStringLiteral("Vudi broke."), QStringLiteral("internal"));
}

// The host object as the folder operations see it: it records what they ask of it.
class FakeFolderHost final : public FolderHost
{
public:
    // Keeps a reference, so the link must outlive this host.
    explicit FakeFolderHost(VudiLink& link) : m_link(link) {}

    VudiLink& link() override { return m_link; }

    void enforce() override
    {
        // registered is still null while RegisteredFolders is being constructed; a call in that
        // time records an empty map.
        enforced.append(registered ? registered->denials() : QMap<QString, HostState::Denial>());
    }

    void publish() override
    {
        published.append(registered ? registered->syncErrors() : QMap<QString, QString>());
        // A publication enforces too, so it adds one entry to each list, while a direct enforce()
        // adds to enforced alone.
        enforce();
    }

    void stopWork(const QString& folderId) override { stopped.append(folderId); }

    // Not owned; open() sets it once the operations exist.
    RegisteredFolders* registered = nullptr;
    // The pending changes at each enforcement, and the sync errors at each publication.
    QList<QMap<QString, HostState::Denial>> enforced;
    QList<QMap<QString, QString>> published;
    QStringList stopped;

private:
    VudiLink& m_link;
};

// A signed-in link to the fake Vudi, the folder operations over it, and real folders on disk.
class FolderFixture : public LinkFixture
{
protected:
    static QString listPath() { return QStringLiteral("/api/voda/device/workspaces"); }
    static QString recordPath(const QString& id) { return listPath() + QLatin1Char('/') + id; }

    // May be called again to start from another state. The old operations go first, then their
    // host, and the old link last, when it is replaced, because each was built on a reference to
    // the next. Answers already set on vudi are not touched here.
    void open(HostState state, bool persist = false)
    {
        registered.reset();
        host.reset();
        vudiLink = link(std::move(state), persist);
        host = std::make_unique<FakeFolderHost>(*vudiLink);
        registered = std::make_unique<RegisteredFolders>(*host);
        host->registered = registered.get();
    }

    // The signed-in state holding these folders and pending changes.
    HostState holding(const QList<HostState::Folder>& folders,
                      std::optional<QMap<QString, HostState::Denial>> denied = std::nullopt) const
    {
        HostState state = signedIn();
        state.folders = folders;
        state.denied = std::move(denied);
        return state;
    }

    // A real folder below the scratch folder, canonical.
    QString makeFolder(const QString& name) const
    {
        QDir().mkpath(scratch.path() + QLatin1Char('/') + name);
        // Resolved, because the operations store real paths and tests compare with them. An
        // unresolvable path gives an empty string.
        return Folders::realPath(scratch.path() + QLatin1Char('/') + name).value_or(QString());
    }

    // A registered folder that exists on disk, with its identity.
    HostState::Folder folder(const QString& id, bool app = true, bool tavro = true) const
    {
        HostState::Folder stored(id, makeFolder(QStringLiteral("folder-") + id),
                                 QStringLiteral("Folder ") + id);
        // Read from the disk, so the folder must have been made by then. For w-1 that is
        // folder-w-1 in the scratch folder, and a second call finds the same one.
        stored.canonicalId = Folders::identity(stored.path);
        stored.appControl = app;
        stored.tavroDelegation = tavro;
        return stored;
    }

    static HostState::Denial denial(std::optional<qint64> app, std::optional<qint64> tavro,
                                    std::optional<qint64> forget)
    {
        return HostState::Denial{app, tavro, forget};
    }

    // Carries no name. The grants are JSON values so that a test can send a wrong type.
    static QJsonObject record(const QString& id, const QJsonValue& app = true,
                              const QJsonValue& tavro = true)
    {
        return {{QStringLiteral("id"), id},
                {QStringLiteral("appControl"), app},
                {QStringLiteral("tavroDelegation"), tavro}};
    }

    static FakeReply answering(const QJsonObject& workspace)
    {
        // One record sits under "workspace"; listing() uses the plural key with an array.
        return FakeReply::json(200, QJsonObject{{QStringLiteral("workspace"), workspace}});
    }

    static FakeReply listing(const QJsonArray& workspaces)
    {
        return FakeReply::json(200, QJsonObject{{QStringLiteral("workspaces"), workspaces}});
    }

    // The requests that reached the folder records, as "METHOD path".
    QStringList folderCalls() const
    {
        QStringList calls;
        // Matches by prefix, so calls to the list and to single records both count.
        for (const FakeRequest& request : vudi.requests())
            if (request.path.startsWith(listPath()))
                calls.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        return calls;
    }

    QList<FakeRequest> callsTo(const QByteArray& method, const QString& path) const
    {
        QList<FakeRequest> found;
        // Here the path is given whole: a POST to the list is not mixed with calls to a record.
        for (const FakeRequest& request : vudi.requestsTo(path))
            if (request.method == method)
                found.append(request);
        return found;
    }

    HostState state() const { return vudiLink->state(); }

    // Declared first and so destroyed last, after the operations, host and link below it have gone
    // in that order.
    QTemporaryDir scratch;
    std::unique_ptr<VudiLink> vudiLink;
    std::unique_ptr<FakeFolderHost> host;
    std::unique_ptr<RegisteredFolders> registered;
};
