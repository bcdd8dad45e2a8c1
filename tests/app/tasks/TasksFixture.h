/*
 * Gives the task tests their common ground: fixed ids, small builders for JSON replies, and a
 * fixture that scripts the fake server and reads back what it received. A test first sets its
 * answers with answerTask() and answerEvents(), then drives the code, then asks sent() for the
 * requests. The namespace directive below reaches each file that includes this header.
 */
#pragma once

#include "app/tasks/TasksRequest.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/PinnedZone.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocale>

using namespace Qt::StringLiterals;

// The ids only have to differ from one another. Some tests borrow one for another role, such as
// commandId as the id of a second task.
inline const QString taskId = u"1f0e2d3c-4b5a-4697-8877-665544332211"_s;
inline const QString otherTaskId = u"2a1b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"_s;
inline const QString chatId = u"3c2b1a0f-9e8d-4c7b-8a69-5f4e3d2c1b0a"_s;
inline const QString commandId = u"4d3c2b1a-0f9e-4d8c-9b7a-6f5e4d3c2b1a"_s;
inline const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString deviceId = u"6e5d4c3b-2a19-4f08-8e7d-6c5b4a392817"_s;
inline const QString folderId = u"7f6e5d4c-3b2a-4190-8f8e-7d6c5b4a3928"_s;
// The consent card shows only the first twelve characters, ab12cd34ef56.
inline const QString digest = u"ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12"_s;

// Text that is malformed or not a JSON object gives an empty object without any failure.
inline QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

inline QJsonArray list(const QList<QJsonObject>& objects)
{
    QJsonArray all;
    for (const QJsonObject& one : objects)
        all.append(one);
    return all;
}

// A task of the fake server; `fields` add to or replace its id and revision.
inline QJsonObject taskFields(const QJsonObject& fields = {})
{
    // There is no state or title by default, so a test must add those it relies on. Passing
    // another id turns the result into a second task.
    QJsonObject task{{u"id"_s, taskId}, {u"revision"_s, 3}, {u"objective"_s, u"Tidy the docs"_s}};
    for (auto it = fields.begin(); it != fields.end(); ++it)
        task.insert(it.key(), it.value());
    return task;
}

inline QJsonObject event(qint64 seq, const QString& kind, const QString& summary = {})
{
    return {{u"seq"_s, seq}, {u"kind"_s, kind}, {u"summary"_s, summary}};
}

// The consent event whose package the card shows.
inline QJsonObject consentEvent(qint64 seq, const QJsonObject& reference = {})
{
    // Keys in `reference` replace the defaults one by one and whole, so a given package is not
    // merged with this one.
    QJsonObject ref{
        {u"digest"_s, digest},
        {u"reasons"_s, QJsonArray{u"personal"_s}},
        {u"package"_s, object(R"({"objective":"Summarise the notes","acceptance":["One page"],
                                "sources":[{"title":"Notes","status":"current"}]})")}};
    for (auto it = reference.begin(); it != reference.end(); ++it)
        ref.insert(it.key(), it.value());
    QJsonObject consent = event(seq, u"consent"_s);
    consent.insert(u"refs"_s, QJsonArray{ref});
    return consent;
}

// The task screens over a workspace of the fake server, with the zone pinned to Tokyo and the
// wording to US English.
class TasksFixture : public WorkspaceFixture
{
protected:
    // Tokyo is nine hours ahead of UTC: 01:30 UTC on a server record reads 10:30 AM on the same
    // day.
    PinnedZone pinnedZone{"Asia/Tokyo"};

    // The callback holds a pointer to the fixture, so the request must not outlive the test.
    TasksRequest request()
    {
        return TasksRequest::from(*workspace,
                                  [this](std::optional<Record> chat) { finished.append(chat); });
    }

    void answerTask(const QJsonObject& task, const QJsonArray& links = {})
    {
        vudi.on("GET", u"/api/agent-tasks/"_s + taskId,
                FakeReply::json(200, QJsonObject{{u"task"_s, task}, {u"links"_s, links}}));
    }

    // All events on one page.
    void answerEvents(const QList<QJsonObject>& events)
    {
        // The last event in the list supplies lastSeq, so events belong in rising order. An empty
        // page leaves the key out.
        QJsonObject page{{u"events"_s, list(events)}};
        if (!events.isEmpty())
            page.insert(u"lastSeq"_s, events.last().value(u"seq"_s));
        vudi.on("GET", u"/api/agent-tasks/"_s + taskId + u"/events"_s,
                [page](const FakeRequest& request) {
                    // Only a read from the start, after=0, gets the events. Any later position
                    // gets an empty list, so a reader that continues from lastSeq finds the end.
                    if (request.query.value(u"after"_s) != u"0"_s)
                        return FakeReply::json(200, QJsonObject{{u"events"_s, QJsonArray()}});
                    return FakeReply::json(200, page);
                });
    }

    // From now on only later requests count.
    void forgetRequests() { m_from = vudi.requests().size(); }

    // Moves only the view: the server keeps its full log, and m_from marks where the counted part
    // begins.
    QList<FakeRequest> received() const { return vudi.requests().mid(m_from); }

    // The requests to `path` with this method.
    QList<FakeRequest> sent(const QByteArray& method, const QString& path) const
    {
        // The path is compared without the query, so a filtered list is found under its plain
        // path.
        QList<FakeRequest> found;
        for (const FakeRequest& request : received())
            if (request.method == method && request.path == path)
                found.append(request);
        return found;
    }

    // Handling an event may queue another, hence several rounds. It waits for no condition, so use
    // it after the awaited work is done or to show that nothing more happens.
    static void settle()
    {
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    // One entry for each call of the callback; an entry without a value means it was called
    // without a chat.
    QList<std::optional<Record>> finished;

private:
    qsizetype m_from = 0;
};
