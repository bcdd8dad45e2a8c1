/*
 * Sets up the server answers that the team tests read and records what the code under test does
 * with them. A test registers answers with answerTeam() or answerLists(), builds a view or screen
 * on the shared workspace and registry, then checks the requests sent, the chats handed back and
 * the count of expired sign-ins. Answers go in before the action that asks for them; registering a
 * path again replaces its earlier answer, which several tests use to change the server midway.
 */
#pragma once

#include "app/kit/ScreenRegistry.h"
#include "app/team/TeamRequest.h"
#include "client/documents/ServerPage.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

inline const QString leadId = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString specialistId = u"5b4a3928-1706-4f5e-8d4c-3b2a19081726"_s;
inline const QString teamTaskId = u"1f0e2d3c-4b5a-4697-8877-665544332211"_s;
inline const QString teamChatId = u"3c2b1a0f-9e8d-4c7b-8a69-5f4e3d2c1b0a"_s;
inline const QString teamDeviceId = u"6e5d4c3b-2a19-4f08-8e7d-6c5b4a392817"_s;
inline const QString teamFolderId = u"7f6e5d4c-3b2a-4190-8f8e-7d6c5b4a3928"_s;

// Text that does not parse, or whose top level is not an object, gives an empty object and no
// error, so a typo in a literal shows up as a failed expectation further on.
inline QJsonObject teamObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The needsYouCount of 2 is what the widget test reads back as "2 waiting".
inline QJsonObject leadAgent()
{
    return {{u"id"_s, leadId},         {u"name"_s, u"Tavro"_s},      {u"kind"_s, u"tavro"_s},
            {u"state"_s, u"active"_s}, {u"presence"_s, u"online"_s}, {u"needsYouCount"_s, 2}};
}

inline QJsonObject specialistAgent()
{
    return {{u"id"_s, specialistId},
            {u"name"_s, u"Mira"_s},
            {u"kind"_s, u"specialist"_s},
            {u"state"_s, u"active"_s},
            {u"presence"_s, u"away_for_now"_s},
            {u"role"_s, u"Research"_s}};
}

// The team screens over a workspace of the fake server; what the screens hand to their opener
// is kept.
class TeamFixture : public WorkspaceFixture
{
protected:
    TeamFixture()
    {
        // A count, not a flag: one 401 reported twice would read 2 where the failure tests expect
        // 1.
        workspace->setOnExpiry([this] { ++expired; });
    }

    // The callback holds this fixture, so a view built from the request must be gone before the
    // fixture is. An empty chat is appended too, which makes the size of finished the number of
    // calls.
    TeamRequest request()
    {
        return TeamRequest::from(*workspace, registry,
                                 [this](std::optional<Record> chat) { finished.append(chat); });
    }

    // A team the server has on, with both coworkers, one attention item and one task.
    void answerTeam(const QJsonObject& status = teamObject(R"({"enabled": true, "team": true,
                                                            "admissionOpen": true})"))
    {
        // The argument changes this answer alone; the lists below stay filled whatever the status
        // says.
        vudi.on("GET", u"/api/tavro/status"_s, FakeReply::json(200, status));
        vudi.on("GET", u"/api/agents"_s,
                FakeReply::json(
                    200, QJsonObject{{u"agents"_s, QJsonArray{leadAgent(), specialistAgent()}}}));
        // The item names the same task as the list below, and its key k1 becomes part of the
        // object name inbox-k1.
        vudi.on("GET", u"/api/attention"_s,
                FakeReply::json(
                    200, QJsonObject{
                             {u"items"_s,
                              QJsonArray{QJsonObject{
                                  {u"key"_s, u"k1"_s},
                                  {u"kind"_s, u"needs_decision"_s},
                                  {u"taskId"_s, teamTaskId},
                                  {u"request"_s, QJsonObject{{u"title"_s, u"Pick a plan"_s}}}}}}}));
        vudi.on("GET", u"/api/agent-tasks"_s,
                FakeReply::json(
                    200, QJsonObject{{u"tasks"_s, QJsonArray{QJsonObject{
                                                      {u"id"_s, teamTaskId},
                                                      {u"objective"_s, u"Tidy the docs"_s},
                                                      {u"state"_s, u"waiting_for_you"_s}}}}}));
    }

    // The account's lists as a workspace refresh reads them, with one computer and its folders.
    void answerLists(bool online)
    {
        vudi.on("GET", u"/api/chats"_s,
                FakeReply::json(200, QJsonObject{{u"chats"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/projects"_s,
                FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/models"_s,
                FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
        vudi.on("GET", u"/api/voda/status"_s,
                FakeReply::json(200, teamObject(R"({"enabled": true, "admissionOpen": true})")));
        vudi.on("GET", u"/api/voda/devices"_s,
                FakeReply::json(200, QJsonObject{{u"devices"_s, QJsonArray{computer(online)}}}));
        vudi.on("GET", u"/api/voda/workspaces"_s,
                FakeReply::json(200, QJsonObject{{u"workspaces"_s, QJsonArray{folder()}}}));
        vudi.on("GET", u"/api/voda/models"_s,
                FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
    }

    static QJsonObject computer(bool online)
    {
        return {{u"id"_s, teamDeviceId}, {u"name"_s, u"Desk"_s}, {u"online"_s, online}};
    }

    static QJsonObject folder()
    {
        return {{u"id"_s, teamFolderId},
                {u"deviceId"_s, teamDeviceId},
                {u"name"_s, u"app"_s},
                {u"displayPath"_s, u"~/src/app"_s},
                {u"tavroDelegation"_s, true}};
    }

    // The paths of the requests sent from now on, in order.
    void forgetRequests() { m_from = vudi.requests().size(); }
    QList<FakeRequest> received() const { return vudi.requests().mid(m_from); }
    // Gives "GET /api/agents" and the like, without the query; a test that needs the query reads
    // received().
    QStringList paths() const
    {
        QStringList all;
        for (const FakeRequest& sent : received())
            all.append(QString::fromLatin1(sent.method) + u' ' + sent.path);
        return all;
    }

    static void settle()
    {
        // Handling one event can post another, so a single round may not be enough. The rounds do
        // not wait for anything still to arrive; that is what waitUntil is for.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    // Filled by the fixtures that open screens; the view tests pass it on as constructed.
    ScreenRegistry registry;
    QList<std::optional<Record>> finished;
    int expired = 0;

private:
    // Index into vudi.requests() of the first request that counts; 0 takes in everything since the
    // fixture was set up.
    qsizetype m_from = 0;
};
