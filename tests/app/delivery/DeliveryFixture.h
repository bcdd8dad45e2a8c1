/*
 * Sets up a connected workspace holding one plain chat, c1, and gives the delivery tests short
 * ways to script the server, send a draft and inspect what is left behind. A test registers its
 * answers on vudi first, then fills the draft and sends it, either waiting for the end with
 * sendNow() or leaving it open with startSend(). The helpers default to c1, and time passes only
 * through the virtual clock, so resends happen when a test calls advance().
 */
#pragma once

#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include "client/async/TaskSlot.h"

#include <QJsonDocument>
#include <chrono>

using namespace std::chrono_literals;

inline QString lostStatus()
{
    return QStringLiteral(
        "Connection lost while sending. It will be retried once you are back online.");
}

inline QJsonObject plainChat(const QString& id, const QString& model = QStringLiteral("m1"))
{
    return {{QStringLiteral("id"), id}, {QStringLiteral("model"), model}};
}

// A Voda session that the workspace can drive once driveable() listed its computer and folder.
inline QJsonObject sessionChat(const QString& id)
{
    // The ids d1 and f1 must match those that driveable() lists. Revision 3 is what a prompt for
    // this chat is expected to carry as expectedControllerRevision.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("model"), QStringLiteral("vm1")},
            {QStringLiteral("execution"),
             QJsonObject{{QStringLiteral("kind"), QStringLiteral("device")},
                         {QStringLiteral("deviceId"), QStringLiteral("d1")},
                         {QStringLiteral("workspaceId"), QStringLiteral("f1")},
                         {QStringLiteral("connection"), QStringLiteral("online")},
                         {QStringLiteral("controllerRevision"), 3}}}};
}

inline QJsonObject okAnswer()
{
    return {{QStringLiteral("ok"), true}};
}

class DeliveryFixture : public WorkspaceFixture
{
protected:
    DeliveryFixture()
    {
        // The callback writes to a member of this fixture, so the workspace must not outlive it;
        // the destructor resets the workspace before the members go.
        workspace->setOnExpiry([this] { ++expiries; });
        PartWrites::setChats(*workspace, {Record(plainChat(QStringLiteral("c1")))});
        PartWrites::setConnected(*workspace, true);
        // The reload after a delivery or an action.
        vudi.on("GET", "/api/chats/c1",
                FakeReply::json(
                    200, QJsonObject{{QStringLiteral("chat"), plainChat(QStringLiteral("c1"))},
                                     {QStringLiteral("posts"), QJsonArray()}}));
    }

    // The workspace's work ends while the clock it sleeps on is still there.
    ~DeliveryFixture() override { workspace.reset(); }

    // Returns the first record with that id, or a default Record when the chat is not listed.
    Record listed(const QString& chat = QStringLiteral("c1")) const
    {
        for (const Record& record : workspace->chatList().chats()) {
            if (record.id() == chat)
                return record;
        }
        return Record();
    }

    // An absent draft comes back as a default one, so tests that need to know whether it is gone
    // ask entries().contains() instead.
    PromptDraft draft(const QString& chat = QStringLiteral("c1")) const
    {
        return workspace->drafts().entries().value(chat);
    }

    QString keyOf(const QString& chat = QStringLiteral("c1")) const { return draft(chat).key; }

    // One registered answer serves repeated requests, and a later call replaces it, which is how a
    // test lets a resend succeed after a failure.
    void answerPrompts(FakeReply reply, const QString& chat = QStringLiteral("c1"))
    {
        vudi.on("POST", promptPath(chat), std::move(reply));
    }

    static QString promptPath(const QString& chat)
    {
        return QStringLiteral("/api/chats/") + chat + QStringLiteral("/prompt");
    }

    QList<FakeRequest> prompts(const QString& chat = QStringLiteral("c1")) const
    {
        return vudi.requestsTo(promptPath(chat));
    }

    QList<FakeRequest> uploads(const QString& chat = QStringLiteral("c1")) const
    {
        return vudi.requestsTo(QStringLiteral("/api/chats/") + chat + QStringLiteral("/uploads"));
    }

    // Blocks until the send has ended, so an answer marked held() needs startSend() instead, or
    // nobody could release it.
    void sendNow(const QString& chat = QStringLiteral("c1"),
                 std::optional<QString> expecting = std::nullopt)
    {
        awaitTask(workspace->delivery().send(listed(chat), std::move(expecting)));
    }

    // Starts a send that the test finishes later.
    std::shared_ptr<bool> startSend(const QString& chat = QStringLiteral("c1"))
    {
        auto done = std::make_shared<bool>(false);
        // The lambda captures nothing and takes its values as parameters, because a coroutine
        // keeps its parameters in its own frame while the lambda object is gone once startSend()
        // returns.
        auto runner = [](Workspace* workspace, Record record,
                         std::shared_ptr<bool> finished) -> QCoro::Task<void> {
            co_await workspace->delivery().send(std::move(record));
            *finished = true;
        };
        runner(workspace.get(), listed(chat), done);
        return done;
    }

    // Moves virtual time on and lets whatever woke up reach the server and back.
    void advance(std::chrono::milliseconds by)
    {
        // This makes a single pass over the event loop; an answer may need more, so callers wait
        // with waitUntil() before checking its effects.
        clock.advance(by);
        QCoreApplication::processEvents();
    }

    // Waits until no send of the chat is running any more.
    bool settled(const QString& chat = QStringLiteral("c1"))
    {
        return waitUntil([&] { return !workspace->delivery().sending().contains(chat); });
    }

    void driveable()
    {
        PartWrites::setVodaEnabled(*workspace, true);
        PartWrites::setDevices(*workspace, {device(true)});
        PartWrites::setFolders(*workspace,
                               {Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")},
                                                   {QStringLiteral("appControl"), true}})});
    }

    static Record device(bool online)
    {
        return Record(QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")},
                                  {QStringLiteral("online"), online},
                                  {QStringLiteral("appleControl"), true}});
    }

    // The last argument decides the route: a file marked true travels inside the prompt body under
    // images, while document() passes false and is uploaded first.
    static DraftFile photo(const QString& name = QStringLiteral("a.jpg"))
    {
        return DraftFile(name, QByteArray("\xff\xd8photo", 7), true);
    }

    static DraftFile document(const QString& name) { return DraftFile(name, name.toUtf8(), false); }

    void attachAll(const QString& chat, const QList<DraftFile>& files)
    {
        workspace->drafts().edit(listed(chat),
                                 [&](PromptDraft& draft) { draft.files.append(files); });
    }

    // Counts calls of the expiry callback; a 401 answer is expected to raise it by one.
    int expiries = 0;
};
