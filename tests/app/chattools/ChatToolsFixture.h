#pragma once

#include "app/chattools/ChatToolsRequest.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Ids the request actions accept.
inline const QString chatId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString workerId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString goalId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

inline QJsonObject fields(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QJsonArray array(const QList<QJsonObject>& objects)
{
    QJsonArray all;
    for (const QJsonObject& object : objects)
        all.append(object);
    return all;
}

inline QCoro::Task<void> note(QStringList* list, QString chat)
{
    list->append(chat);
    co_return;
}

// The chat tools screens over the fake server: which chats they asked to reload.
class ChatToolsFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~ChatToolsFixture() override { api->close(); }

    ChatToolsFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
    }

    ChatToolsRequest request(const QJsonObject& chat)
    {
        return ChatToolsRequest{
            api,
            Record(chat),
            [this](QString chat) { return note(&reloaded, std::move(chat)); },
            {},
            [this] { ++closed; },
        };
    }

    // The conversation read answers `answer`; its workers answer `workers`.
    void answerChat(const QJsonObject& answer, const QList<QJsonObject>& workers = {})
    {
        vudi.on("GET", u"/api/chats/"_s + chatId, FakeReply::json(200, answer));
        vudi.on("GET", u"/api/chats/"_s + chatId + u"/agents"_s,
                FakeReply::json(200, QJsonObject{{u"agents"_s, array(workers)}}));
    }

    // "METHOD path" of every request, in order.
    QStringList sent() const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests())
            shown.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return shown;
    }

    QList<FakeRequest> writes() const
    {
        QList<FakeRequest> shown;
        for (const FakeRequest& request : vudi.requests())
            if (request.method != "GET")
                shown.append(request);
        return shown;
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    QStringList reloaded;
    int closed = 0;
};
