#pragma once

#include "app/research/ResearchRequest.h"
#include "tests/app/PartWrites.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PinnedZone.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QLocale>
#include <QUrl>

using namespace Qt::StringLiterals;

// The research screens over a workspace of the fake server, with the device's zone pinned to
// Tokyo and the wording to US English, so times read the same on every machine. Links meant
// for the browser are kept in `opened`.
class ResearchFixture : public WorkspaceFixture
{
protected:
    PinnedZone pinnedZone{"Asia/Tokyo"};

    ResearchRequest request()
    {
        return ResearchRequest{
            api,
            workspace->chatList(),
            workspace->openChat(),
            clock,
            [this](const QUrl& url) { opened.append(url); },
            [] { return u"Asia/Tokyo"_s; },
        };
    }

    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    QList<QUrl> opened;
};

inline const QString researchRunId = u"5b1c7e2a-9d3f-4e6b-8a1c-2d3e4f5a6b7c"_s;
inline const QString researchProjectId = u"0d9c8b7a-6f5e-4d3c-8b2a-1f0e9d8c7b6a"_s;

// An accepted run of the project above, with its chat and notebook task.
inline QJsonObject acceptedRun()
{
    return QJsonObject{{u"id"_s, researchRunId},
                       {u"title"_s, u"Battery suppliers"_s},
                       {u"state"_s, u"ended"_s},
                       {u"outcome"_s, u"accepted"_s},
                       {u"startedAt"_s, u"2026-12-17T06:30:00Z"_s},
                       {u"projectId"_s, researchProjectId},
                       {u"chatId"_s, u"chat-research"_s},
                       {u"vantryUrl"_s, u"https://vantry.example.com"_s},
                       {u"taskId"_s, u"task-42"_s}};
}

inline QJsonObject withFields(QJsonObject fields, const QJsonObject& changes)
{
    for (auto change = changes.begin(); change != changes.end(); ++change)
        fields.insert(change.key(), change.value());
    return fields;
}
