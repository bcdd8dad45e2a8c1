#pragma once

#include "app/share/Handoff.h"
#include "app/workspace/Workspace.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "tests/app/share/RecordingNotifications.h"
#include "tests/host/MemorySecretStore.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/MemoryPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The receiver over a drop box in a folder of the test's own, with its settings, secret store
// and notifications in memory, and workspaces signed in to the fake server.
class ShareFixture : public testing::Test
{
protected:
    static QString client() { return QStringLiteral("client-1"); }

    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~ShareFixture() override { api->close(); }

    ShareFixture()
    {
        api = std::make_shared<VudiAPI>(Origin(vudi.originText()), QStringLiteral("cookie"),
                                        configuration, clock);
    }

    static SessionConfiguration trusting(const FakeVudi& server)
    {
        SessionConfiguration trusted;
        trusted.tls = server.clientTls();
        return trusted;
    }

    std::unique_ptr<Workspace> makeWorkspace(const QString& account = QStringLiteral("u1"),
                                             const QString& clientId = client(),
                                             QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("id"), account);
        return std::make_unique<Workspace>(api, Record(fields), Controller::application(clientId),
                                           preferences, clock);
    }

    SignIn signIn(const QString& account = QStringLiteral("u1"),
                  const QString& clientId = client()) const
    {
        return SignIn{vudi.originText(), account, clientId};
    }

    // A file of `size` bytes in the test's own folder.
    QString file(const QString& name, qint64 size = 5)
    {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.resize(size);
        return path;
    }

    // A complete drop in the box, made `created`.
    SharedDrop drop(std::optional<SignIn> owner, const QString& text = {},
                    const QStringList& fileNames = {}, std::optional<QString> chat = {},
                    std::optional<QString> project = {},
                    QDateTime created = QDateTime::currentDateTimeUtc())
    {
        SharedDrop made = SharedDrop::make(text, {}, std::move(chat), std::move(project),
                                           std::move(owner), std::move(created));
        for (const QString& name : fileNames)
            box().add(QByteArray("contents of ") + name.toUtf8(), name, made);
        box().finish(made);
        return made;
    }

    ShareBox box() const { return ShareBox(boxFolder.path()); }
    QStringList pendingIds() const
    {
        QStringList ids;
        for (const SharedDrop& waiting : box().pending())
            ids.append(waiting.id);
        return ids;
    }

    FakeVudi vudi;
    ManualClock clock;
    SessionConfiguration configuration = trusting(vudi);
    std::shared_ptr<VudiAPI> api;
    MemoryPreferences preferences;
    MemorySecretStore secrets;
    RecordingNotifications notifications;
    QTemporaryDir boxFolder;
    QTemporaryDir files;
    Handoff handoff{
        HandoffServices{preferences, secrets, notifications, box(), configuration, clock}};
};
