#pragma once

#include "app/projects/ProjectsRequest.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The projects pages over the fake server: the account, projects and chats they read, the
// refreshes they asked for, the rooms they opened and the chats they merged and selected.
class ProjectsFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~ProjectsFixture() override { api->close(); }

    ProjectsFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
    }

    ProjectsRequest request()
    {
        ProjectsRequest made;
        made.api = api;
        made.account = [this] {
            return account;
        };
        made.projects = [this] {
            return projects;
        };
        made.refresh = [this]() -> QCoro::Task<void> {
            ++refreshes;
            projects = projectsAfterRefresh;
            co_return;
        };
        made.openRoom = [this](const QString& project, const QString& room, NavigationStack&) {
            opened.append(project + u'/' + room);
        };
        made.chats = [this] {
            return chats;
        };
        made.updateChat = [this](const Record& chat) {
            updated.append(chat.id());
        };
        made.openChat = [this](const Record& chat) {
            openedChats.append(chat.id());
        };
        return made;
    }

    // The requests other than GETs from the `from`th request on, as "METHOD path".
    QStringList writes(qsizetype from = 0) const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests().mid(from))
            if (request.method != "GET")
                shown.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return shown;
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    Record account{QJsonObject{{u"id"_s, u"u1"_s}}};
    QList<Record> projects;
    QList<Record> projectsAfterRefresh;
    int refreshes = 0;
    QStringList opened;
    QList<Record> chats;
    QStringList updated;
    QStringList openedChats;
};

// Ids the request actions accept.
inline const QString projectId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString otherProjectId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString roomId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString otherRoomId = u"1d2c3b4a-5f6e-4a7b-9c8d-0e1f2a3b4c5d"_s;
