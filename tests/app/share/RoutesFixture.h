/*
 * Builds a signed-in workspace for account u1 and the window routes over it, so a test can stage
 * server answers, listed chats and drops and then read back what the routes did. The constructor
 * attaches the workspace to the receiver before it creates the routes, but leaves starting them to
 * the derived fixture. The callbacks handed to the routes write into `opened`, `inboxes` and
 * `loads` instead of driving a window.
 */
#pragma once

#include "app/sharing/HandoffRoutes.h"
#include "app/sharing/SharingScreens.h"
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "tests/app/PartWrites.h"
#include "tests/app/share/ShareFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>

// The routes of one window of the signed-in account u1, against the fake server. The window's
// actions are recorded; files load through a loader the test can make fail.
class RoutesFixture : public ShareFixture
{
protected:
    struct Load
    {
        QString name;
        bool textOnly;
    };

    RoutesFixture()
    {
        workspace = makeWorkspace(
            QStringLiteral("u1"), client(),
            QJsonObject{{QStringLiteral("email"), QStringLiteral("ada@example.com")}});
        workspace->setOnExpiry([this] { ++expiries; });
        handoff.attach(*workspace);
        routes = std::make_unique<HandoffRoutes>(
            handoff, handoffRequest(*workspace),
            HandoffRoutes::Window{[this](const Record& chat) { opened.append(chat.id()); },
                                  [this] {
                                      ++inboxes;
                                  }},
            [this](QString path, bool textOnly) { return load(std::move(path), textOnly); });
    }

    // The load is recorded before the failure check, so a file that fails still appears in
    // `loads`. The throw happens inside a coroutine, so the caller meets it when it awaits the
    // task, not at the call.
    QCoro::Task<DraftFile> load(QString path, bool textOnly)
    {
        // "/tmp/x/a.jpg" becomes "a.jpg", so `failing` is keyed by bare file name, not by path.
        const QString name = path.section(QLatin1Char('/'), -1);
        loads.append(Load{name, textOnly});
        if (failing.contains(name))
            throw VudiError(failing.value(name));
        co_return DraftFile(name, QByteArray("data"), name.endsWith(QLatin1String(".jpg")));
    }

    static Record chat(const QString& id, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("id"), id);
        return Record(fields);
    }

    // Feeds the chats from last to first, so the first one given is the last one updated.
    void list(const QList<Record>& chats)
    {
        for (auto chat = chats.crbegin(); chat != chats.crend(); ++chat)
            workspace->chatList().update(*chat);
    }

    // GET /api/chats/<id> answers with this chat.
    void serveChat(const QString& id, QJsonObject fields = {})
    {
        fields.insert(QStringLiteral("id"), id);
        vudi.on("GET", QStringLiteral("/api/chats/") + id,
                FakeReply::json(200, QJsonObject{{QStringLiteral("chat"), fields}}));
    }

    // POST /api/chats makes the chat `id` in `mode`.
    void serveNewChat(const QString& id, const QString& mode = QStringLiteral("chat"))
    {
        const QJsonObject made{{QStringLiteral("id"), id}, {QStringLiteral("mode"), mode}};
        vudi.on("POST", u"/api/chats",
                FakeReply::json(201, QJsonObject{{QStringLiteral("chat"), made}}));
        // The new chat is also served by id, so a read that follows the POST finds it in the same
        // mode.
        serveChat(id, QJsonObject{{QStringLiteral("mode"), mode}});
    }

    QList<FakeRequest> posts() const { return vudi.requestsTo(u"/api/chats"); }

    QString draftText(const QString& chat) const
    {
        return workspace->drafts().entries().value(chat).text;
    }
    QStringList draftFiles(const QString& chat) const
    {
        QStringList names;
        // The loop binds to a member of the entry that value() returns, which keeps that temporary
        // alive until the loop ends.
        for (const DraftFile& file : workspace->drafts().entries().value(chat).files)
            names.append(file.name());
        return names;
    }

    // Makes "drop.json" of the drop unwritable (a folder stands in its place).
    void breakDescription(const SharedDrop& drop)
    {
        const QString path = boxFolder.filePath(drop.id + QStringLiteral("/drop.json"));
        // The file has to go first, as mkpath cannot make a folder where a file stands. The inner
        // folder keeps "drop.json" from being empty, so a plain rmdir or a rename over it fails
        // too.
        QFile::remove(path);
        QDir().mkpath(path + QStringLiteral("/blocker"));
    }
    void repairDescription(const SharedDrop& drop)
    {
        // Clears the way only; the description itself is not written back.
        QDir(boxFolder.filePath(drop.id + QStringLiteral("/drop.json"))).removeRecursively();
    }

    // Runs one import pass through the receiver's chain and waits for it.
    void importPass()
    {
        // Fixed at the call, so the pass runs on these routes, which must live until awaitTask
        // returns.
        HandoffRoutes* shown = routes.get();
        awaitTask(handoff.imports().run([shown] { return shown->importShares(); }));
    }

    // Declared before the routes, so it is destroyed after them.
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<HandoffRoutes> routes;
    QStringList opened;
    int inboxes = 0;
    int expiries = 0;
    QList<Load> loads;
    QHash<QString, QString> failing;
};
