/*
 * Shared ground for the transfer tests: fixed ids, small JSON builders and a fixture that scripts
 * the reads the screen makes when it appears. A test changes replies or members first and then
 * calls shown(), which builds the view, lets it appear and waits until it is idle. Views hold
 * callbacks into the fixture and its workspace, so they must not outlive it.
 */
#pragma once

#include "app/chatfiles/TransfersView.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

// Some tests repeat these ids inside JSON literals, so a change here has to be made there too.
inline const QString chatId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString otherChat = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString transferId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

// Text that doesn't parse gives an empty object, not a failure.
inline QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QJsonArray list(const QList<QJsonObject>& objects)
{
    QJsonArray all;
    for (const QJsonObject& one : objects)
        all.append(one);
    return all;
}

// The files and transfers screen of one agent chat over the fake server: folders answer by
// their path, and what was chosen in the file dialogs is scripted.
class TransfersFixture : public WorkspaceFixture
{
protected:
    TransfersFixture()
    {
        workspace->setOnExpiry([this] { ++expiries; });
        answerTransfers({});
        vudi.on("GET", u"/api/file-transfer-targets"_s,
                FakeReply::json(200, QJsonObject{{u"targets"_s, list({})}}));
        // The handler runs for each request, so changes to the folders or to `more` show in the
        // next listing. A path with no entry answers with an empty list.
        vudi.on("GET", chatPath() + u"/handoff-files"_s, [this](const FakeRequest& request) {
            const QString path = request.query.value(u"path"_s);
            return FakeReply::json(
                200, QJsonObject{{u"entries"_s, list(folders.value(path))}, {u"more"_s, more}});
        });
    }

    static QString chatPath() { return u"/api/chats/"_s + chatId; }

    void answerTransfers(const QList<QJsonObject>& transfers)
    {
        vudi.on("GET", chatPath() + u"/file-transfers"_s,
                FakeReply::json(200, QJsonObject{{u"transfers"_s, list(transfers)}}));
    }

    TransfersRequest request(const QJsonObject& chat)
    {
        Workspace* shown = workspace.get();
        return TransfersRequest{
            api,
            Record(chat),
            workspace->chatList(),
            [shown](std::exception_ptr error) { shown->alerts().report(std::move(error)); },
            clock,
            [this] { return upload; },
            [this](QString name) {
                proposed.append(name);
                return savePath;
            },
            [this] { ++closed; },
        };
    }

    std::unique_ptr<TransfersView> shown(const QJsonObject& chat = agentChat())
    {
        auto view = std::make_unique<TransfersView>(request(chat));
        view->appear();
        idle(*view);
        return view;
    }

    static QJsonObject agentChat()
    {
        return {{u"id"_s, chatId}, {u"mode"_s, u"agent"_s}, {u"title"_s, u"Build"_s}};
    }

    // Waits for the runner to finish what it started.
    static void idle(const TransfersView& view)
    {
        // Events run first so that work still queued can start; otherwise a view that isn't busy
        // yet would pass as finished. A failed assertion leaves only this helper, and the calling
        // test goes on.
        QCoreApplication::processEvents();
        ASSERT_TRUE(waitUntil([&view] { return !view.busy(); }));
    }

    // "METHOD path" of every request, in order.
    QStringList sent() const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests())
            shown.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return shown;
    }

    // Entries by folder path, with the empty string for the root.
    QMap<QString, QList<QJsonObject>> folders;
    int more = 0;
    QString upload;
    QString savePath;
    // Names offered to the save dialog, in order of asking.
    QStringList proposed;
    int expiries = 0;
    int closed = 0;
};
