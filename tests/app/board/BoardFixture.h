/*
 * Shared ground for the board tests: small builders for the JSON the server sends, and a fixture
 * that joins a fake server, a hand-moved clock and a signed-in API into one BoardRequest. A test
 * calls the answer methods first, builds a view from `request`, and then checks what was sent
 * through writes(), reads() and lastBody(). The request holds callbacks into the fixture, so a
 * view made from it must not outlive the test.
 */
#pragma once

#include "app/admin/AdminAccount.h"
#include "app/board/BoardRequest.h"
#include "client/api/Origin.h"
#include "client/api/SessionConfiguration.h"
#include "client/api/VudiAPI.h"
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
inline const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
inline const QString accountId = u"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d"_s;
inline const QString roomId = u"0b7e8a0c-3d0e-4c39-9d5a-2f1a8e6c7b10"_s;

// An id from a small number, so tables stay short.
inline QString itemId(int n)
{
    // Pads the number with zeros to twelve decimal digits, so itemId(90) ends in 000000000090.
    return u"00000000-0000-4000-8000-%1"_s.arg(n, 12, 10, QLatin1Char('0'));
}

// On a key present in both, the value from `extra` replaces the whole old value; nested objects
// are not merged.
inline QJsonObject with(QJsonObject fields, const QJsonObject& extra)
{
    for (auto it = extra.begin(); it != extra.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// Revision 4 is what a write is expected to send back as expectedRevision. `extra` can override
// any of the defaults.
inline QJsonObject workItem(int n, const QString& state, const QJsonObject& extra = {})
{
    return with({{u"id"_s, itemId(n)},
                 {u"number"_s, n},
                 {u"title"_s, u"Task %1"_s.arg(n)},
                 {u"state"_s, state},
                 {u"revision"_s, 4}},
                extra);
}

inline QJsonArray array(const QList<QJsonObject>& objects)
{
    QJsonArray all;
    for (const QJsonObject& object : objects)
        all.append(object);
    return all;
}

inline QJsonObject column(const QString& id, const QList<QJsonObject>& items)
{
    return {{u"column"_s, id}, {u"items"_s, array(items)}};
}

// An account read that finishes at once and changes nothing, so AdminAccount sends no request of
// its own.
inline QCoro::Task<void> noAccountRead(Cancellation)
{
    co_return;
}

// The board screens over the fake server, signed in as `accountId`.
class BoardFixture : public testing::Test
{
protected:
    // Closed as signing out closes it: a request still running would otherwise keep the API and
    // its network thread alive past the program's end.
    ~BoardFixture() override { api->close(); }

    // The API is given the server's TLS settings and the clock. Both are declared before it, so
    // they are destroyed after it.
    BoardFixture()
    {
        SessionConfiguration configuration;
        configuration.tls = vudi.clientTls();
        api =
            std::make_shared<VudiAPI>(Origin(vudi.originText()), u"cookie"_s, configuration, clock);
        request.api = api;
        // Read on each call instead of copied once, so a test that changes `account` or `models`
        // later is seen by the view.
        request.account = [this] {
            return account;
        };
        request.models = [this] {
            return models;
        };
        request.clock = &clock;
        request.project = projectId;
        admin = std::make_shared<AdminAccount>([this] { return account; },
                                               [this](Record changed) {
                                                   // Stored before announcing, so that a listener which
                                                   // asks for the account gets the new one.
                                                   account = std::move(changed);
                                                   admin->announce();
                                               },
                                               noAccountRead);
        request.admin = admin;
    }

    void answerStatus(bool enabled, bool work)
    {
        vudi.on("GET", u"/api/rooms/status"_s,
                FakeReply::json(200, QJsonObject{{u"enabled"_s, enabled}, {u"work"_s, work}}));
    }

    // `extra` goes next to "columns" at the top level of the reply, not into a column.
    void answerBoard(const QList<QJsonObject>& columns, const QJsonObject& extra = {})
    {
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/work-items"_s,
                FakeReply::json(200, with({{u"columns"_s, array(columns)}}, extra)));
    }

    void answerRooms(const QList<QJsonObject>& rooms)
    {
        vudi.on("GET", u"/api/projects/"_s + projectId + u"/rooms"_s,
                FakeReply::json(200, QJsonObject{{u"rooms"_s, array(rooms)}}));
    }

    // The requests other than GETs, as "METHOD path".
    QStringList writes() const
    {
        // Kept in the order they were sent, so a comparison also checks for repeats and order.
        QStringList shown;
        for (const FakeRequest& sent : vudi.requests())
            if (sent.method != "GET")
                shown.append(QString::fromLatin1(sent.method) + u' ' + sent.path);
        return shown;
    }

    // Counts exact matches of the path, so reads of the rooms do not count towards the board.
    int reads(const QString& path) const
    {
        int count = 0;
        for (const FakeRequest& sent : vudi.requests())
            if (sent.method == "GET" && sent.path == path)
                ++count;
        return count;
    }

    QJsonObject lastBody() const
    {
        const QList<FakeRequest> sent = vudi.requests();
        // Walks back to the newest write. The index is signed, so with no requests it starts at -1
        // and the loop is skipped. With no write, or a body that is not a JSON object, the result
        // is an empty object.
        for (qsizetype i = sent.size() - 1; i >= 0; --i)
            if (sent[i].method != "GET")
                return QJsonDocument::fromJson(sent[i].body).object();
        return {};
    }

    FakeVudi vudi;
    ManualClock clock;
    std::shared_ptr<VudiAPI> api;
    Record account{QJsonObject{{u"id"_s, accountId}, {u"isAdmin"_s, true}}};
    std::shared_ptr<AdminAccount> admin;
    QList<Record> models;
    BoardRequest request;
};
