/*
 * Shared ground for the tests of the skills screens: fixed ids, a ready SkillsRequest, and
 * readable views of what the fake server received. `request` ties the screens to the fixture's
 * api, workspace and clock and records the pages they ask to open. After an action, `sent` shows
 * the order of the requests and `lastBody` the content of the last write to a path.
 */
#pragma once

#include "app/skills/SkillsRequest.h"
#include "app/workspace/ChatList.h"
#include "client/documents/ServerPage.h"
#include "tests/app/PartWrites.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

inline const QString skillId = u"8d7c6b5a-4938-4271-a6b5-c4d3e2f1a0b9"_s;
inline const QString savedSkillId = u"2e3f4a5b-6c7d-4e8f-9a0b-1c2d3e4f5a6b"_s;
inline const QString gardenId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString unknownProjectId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString miraId = u"5b4a3928-1706-4f5e-8d4c-3b2a19081726"_s;
inline const QString tavroId = u"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString routineId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString webhookId = u"1d2c3b4a-5f6e-4a7b-9c8d-0e1f2a3b4c5d"_s;
// A draft's revision is a digest of 64 characters.
inline const QString revision = QString(64, u'a');

// Text that is no JSON object gives an empty object, not an error.
inline QJsonObject skillsObject(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The skills screens over a workspace of the fake server; the pages they open are kept.
class SkillsFixture : public WorkspaceFixture
{
protected:
    // The callbacks capture the fixture, so a view built from this must not outlive it.
    SkillsRequest request()
    {
        return SkillsRequest{
            api, workspace->chatList(), [this] { return workspace->account(); }, clock,
            [this](const ServerPage& page, QWidget*, std::function<void()> closed) {
                pages.append(page);
                pageClosed = std::move(closed);
            }};
    }

    // The requests from the `from`th on, as "METHOD path?query", the query in key order.
    QStringList sent(qsizetype from = 0) const
    {
        QStringList shown;
        // A delete at revision 4 reads "DELETE /api/agent-routines/ID?expectedRevision=4", with ID
        // for the routine's id; without a query there is no question mark.
        for (const FakeRequest& request : vudi.requests().mid(from)) {
            QString line = QString::fromLatin1(request.method) + u' ' + request.path;
            QStringList query;
            for (auto item = request.query.begin(); item != request.query.end(); ++item)
                query.append(item.key() + u'=' + item.value());
            if (!query.isEmpty())
                line += u'?' + query.join(u'&');
            shown.append(line);
        }
        return shown;
    }

    // The body of the last write to `path`.
    QJsonObject lastBody(const QString& path) const
    {
        // Stays empty if nothing but GET requests reached the path, and also if the last write had
        // no JSON object as its body.
        QJsonObject body;
        for (const FakeRequest& request : vudi.requestsTo(path))
            if (request.method != "GET")
                body = QJsonDocument::fromJson(request.body).object();
        return body;
    }

    QList<ServerPage> pages;
    // Holds the callback of the latest page; opening another page replaces it.
    std::function<void()> pageClosed;
};
