/*
 * Shared ground for the group tests: builders for the JSON the server would send, and a fixture
 * that joins a fake server, a manual clock and a real VudiAPI. The constructor registers answers
 * for one ordinary room, and a test replaces the ones it cares about before it loads anything.
 * Requests made by request() carry the shared API and clock and send failures into reported, while
 * the counting helpers read back what the server received.
 */
#pragma once

#include "app/groups/GroupConversation.h"
#include "app/groups/GroupsRequest.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "tests/support/FakeVudi.h"
#include "tests/support/ManualClock.h"
#include "tests/support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;

// Ids the request actions accept.
inline const QString roomId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;
inline const QString threadId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
inline const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString accountId = u"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"_s;

// A message id from a small number, so tables stay short.
inline QString messageId(int n)
{
    // Pads the number with zeros to 12 digits, so 5 gives an id ending in 000000000005 and each
    // small number has its own id.
    return u"00000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

// A message from the signed-in account, with the text "Message 2" for seq 2 if no body is given.
inline QJsonObject messageFields(int seq, const QString& body = {}, QJsonObject extra = {})
{
    QJsonObject fields{{u"id"_s, messageId(seq)},
                       {u"roomId"_s, roomId},
                       {u"seq"_s, seq},
                       {u"senderKind"_s, u"person"_s},
                       {u"senderId"_s, accountId},
                       {u"senderName"_s, u"Dana"_s},
                       {u"body"_s, body.isEmpty() ? u"Message %1"_s.arg(seq) : body}};
    // Inserting replaces a key that is already there, so extra wins over the defaults as well as
    // adding to them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// A chat the account may post in, pin in and archive. Settings tests rely on revision 3 coming
// back as expectedRevision.
inline QJsonObject roomFields(QJsonObject extra = {})
{
    QJsonObject fields{
        {u"id"_s, roomId},
        {u"projectId"_s, projectId},
        {u"title"_s, u"design-review"_s},
        {u"topic"_s, u"Weekly design decisions"_s},
        {u"kind"_s, u"chat"_s},
        {u"revision"_s, 3},
        {u"effectiveMode"_s, u"mention"_s},
        {u"can"_s, QJsonObject{{u"post"_s, true}, {u"pin"_s, true}, {u"archive"_s, true}}}};
    // Values are replaced whole, not merged: passing a can object drops the post, pin and archive
    // rights above unless it repeats them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// Wraps messages, in the order given, as the answer to a GET of a room's messages.
inline QJsonObject page(const QList<QJsonObject>& messages, bool hasBefore = false, int read = 0)
{
    QJsonArray all;
    for (const QJsonObject& message : messages)
        all.append(message);
    return {{u"messages"_s, all}, {u"hasBefore"_s, hasBefore}, {u"read"_s, read}};
}

// The group conversation of one room over the fake server, in virtual time.
class GroupsFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~GroupsFixture() override { api->close(); }

    GroupsFixture()
    {
        // The server's TLS settings have to be in the configuration before the API is built from
        // it.
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
        // Default answers, so that a test only has to state what it changes.
        answerRoom(roomFields());
        answerPage(page({messageFields(1), messageFields(2)}));
        vudi.on(
            "GET", base() + u"/prefs"_s,
            FakeReply::json(200, QJsonObject{{u"prefs"_s, QJsonObject{{u"level"_s, u"all"_s}}}}));
    }

    // The answers registered through this helper without an argument are for roomId alone; another
    // room needs its own.
    static QString base(const QString& room = roomId) { return u"/api/rooms/"_s + room; }

    // The result points at the fixture's clock, and its report callback uses the fixture, so
    // whatever is made from it must not outlive the test.
    GroupsRequest request(const QString& room = roomId)
    {
        GroupsRequest made;
        made.api = api;
        made.account = [] {
            return Record(QJsonObject{{u"id"_s, accountId}});
        };
        made.clock = &clock;
        made.report = [this](std::exception_ptr error) {
            // An exception_ptr can be inspected only by throwing it again. A VudiError leaves its
            // message, and anything else leaves "?", so an unexpected kind of failure stands out
            // in a comparison.
            try {
                std::rethrow_exception(error);
            } catch (const VudiError& failure) {
                reported.append(failure.message());
            } catch (...) {
                reported.append(u"?"_s);
            }
        };
        made.project = projectId;
        made.room = room;
        return made;
    }

    // Only builds the conversation; the test decides when it loads.
    std::unique_ptr<GroupConversation> makeConversation(const QString& room = roomId)
    {
        return std::make_unique<GroupConversation>(request(room));
    }

    void answerRoom(const QJsonObject& room)
    {
        vudi.on("GET", base(), FakeReply::json(200, QJsonObject{{u"room"_s, room}}));
    }

    void answerPage(const QJsonObject& answer)
    {
        vudi.on("GET", base() + u"/messages"_s, FakeReply::json(200, answer));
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

    int count(const QByteArray& method, const QString& path) const
    {
        // Adds one for each request where both method and path match exactly, since a true
        // comparison counts as 1.
        int found = 0;
        for (const FakeRequest& request : vudi.requests())
            found += request.method == method && request.path == path;
        return found;
    }

    static QJsonObject body(const FakeRequest& request)
    {
        // A body that is empty or is not a JSON object gives an empty object, so a comparison with
        // expected fields fails instead of crashing.
        return QJsonDocument::fromJson(request.body).object();
    }

    static QList<qint64> seqs(const GroupConversation& conversation)
    {
        QList<qint64> shown;
        for (const Record& message : conversation.feed().messages())
            shown.append(message.number(u"seq"_s).value_or(-1));
        return shown;
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    // Messages of the failures passed to report, in the order they came.
    QStringList reported;
};
