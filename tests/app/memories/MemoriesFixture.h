#pragma once

#include "app/memories/MemoriesView.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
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
inline const QString firstId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString secondId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;

inline QJsonObject memoryFields(const QString& id, const QString& content, int revision = 1)
{
    return {{u"id"_s, id},
            {u"content"_s, content},
            {u"revision"_s, revision},
            {u"updatedAt"_s, u"2026-12-17T09:30:00Z"_s}};
}

inline QJsonArray array(const QList<QJsonObject>& objects)
{
    QJsonArray all;
    for (const QJsonObject& object : objects)
        all.append(object);
    return all;
}

// The memories screen over the fake server, for the person's own memories or a project's.
class MemoriesFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~MemoriesFixture() override { api->close(); }

    MemoriesFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
    }

    std::unique_ptr<MemoriesView> makeView(std::optional<QString> project = std::nullopt)
    {
        return std::make_unique<MemoriesView>(MemoriesRequest{api, std::move(project)});
    }

    // The first page answer, and its GETs with "q" answered by `matches`.
    void answerPage(const QList<QJsonObject>& memories, const QString& next = {},
                    const QList<QJsonObject>& review = {}, const QString& path = u"/api/memories"_s)
    {
        QJsonObject page{{u"memories"_s, array(memories)}, {u"review"_s, array(review)}};
        if (!next.isEmpty())
            page.insert(u"next"_s, next);
        const QJsonObject found{{u"memories"_s, array(matches)}};
        vudi.on("GET", path, [page, found](const FakeRequest& request) {
            return FakeReply::json(200, request.query.contains(u"q"_s) ? found : page);
        });
    }

    // The requests other than GETs, as "METHOD path".
    QStringList writes() const
    {
        QStringList shown;
        for (const FakeRequest& request : vudi.requests())
            if (request.method != "GET")
                shown.append(QString::fromLatin1(request.method) + u' ' + request.path);
        return shown;
    }

    QList<FakeRequest> reads() const
    {
        QList<FakeRequest> shown;
        for (const FakeRequest& request : vudi.requests())
            if (request.method == "GET")
                shown.append(request);
        return shown;
    }

    static QJsonObject body(const FakeRequest& request)
    {
        return QJsonDocument::fromJson(request.body).object();
    }

    static QStringList contents(const QList<Record>& memories)
    {
        QStringList shown;
        for (const Record& memory : memories)
            shown.append(memory.text(u"content"_s));
        return shown;
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    QList<QJsonObject> matches;
};
