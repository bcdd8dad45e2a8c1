/*
 * Runs the paged fetch of a task's events against a fake server and checks both the events
 * returned and the cursors asked for. A test scripts one page per "after" value, awaits the fetch,
 * and reads the cursors back from the server's request log. The fetch starts at 0 and goes on from
 * the last sequence number of each page until the task's last one is reached or a page brings no
 * progress. Because the fetch is a coroutine that may throw, its result passes through a small
 * wrapper before it is waited for.
 */
#include "client/actions/TaskEvents.h"
#include "client/api/VudiAPI.h"
#include "client/api/VudiError.h"
#include "tests/support/FakeVudi.h"

#include <QJsonArray>
#include <exception>
#include <gtest/gtest.h>
#include <qcorotask.h>
#include <variant>

namespace {

const QString taskId = QStringLiteral("d7a8fbb3-07d4-4e3c-9f2e-1c2b3a4d5e6f");
const QString eventsPath = QStringLiteral("/api/agent-tasks/") + taskId + QStringLiteral("/events");

// A page of events numbered from..to, and the task's last sequence number when given.
QJsonObject page(qint64 from, qint64 to, std::optional<QJsonValue> lastSeq)
{
    // With `from` greater than `to` the loop adds nothing, which is how page(1, 0, 30) makes an
    // empty page.
    QJsonArray events;
    for (qint64 seq = from; seq <= to; ++seq)
        events.append(QJsonObject{{QStringLiteral("seq"), seq},
                                  {QStringLiteral("kind"), QStringLiteral("note")}});
    QJsonObject answer{{QStringLiteral("events"), events}};
    // lastSeq is a JSON value and not a number so that a test can also send it as text. Without a
    // value the key is left out altogether.
    if (lastSeq)
        answer.insert(QStringLiteral("lastSeq"), *lastSeq);
    return answer;
}

// Answers each "after" with its scripted page; an unscripted cursor gets a server error, and so
// does every request after the tenth, so a fetch that loops fails instead of hanging.
void serve(FakeVudi& server, std::map<QString, QJsonObject> pages)
{
    // The handler owns the pages and its counter, and has to be mutable because the counter
    // changes with each call.
    server.on("GET", eventsPath,
              [pages = std::move(pages), served = 0](const FakeRequest& request) mutable {
                  const auto found = pages.find(request.query.value(QStringLiteral("after")));
                  // The counter rises only for a scripted cursor, since the left side is tested
                  // first. The tenth scripted page is still served, and the next one gets the
                  // error.
                  if (found == pages.end() || ++served > 10)
                      return FakeReply::error(500, QStringLiteral("Events are unavailable."),
                                              QStringLiteral("events_down"));
                  return FakeReply::json(200, found->second);
              });
}

// The "after" of every request, checking that each is a bare GET of the events.
QStringList cursorsSent(const FakeVudi& server)
{
    QStringList cursors;
    for (const FakeRequest& request : server.requests()) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, eventsPath);
        EXPECT_TRUE(request.body.isEmpty());
        // Together with the value read below this means that "after" is the only parameter sent.
        EXPECT_EQ(request.query.size(), 1);
        cursors.append(request.query.value(QStringLiteral("after")));
    }
    return cursors;
}

// An event without a usable seq shows up as -1. The expected lists hold only numbers from 1
// upwards, so such an event cannot slip through unnoticed.
QList<qint64> seqs(const QList<Record>& events)
{
    QList<qint64> numbers;
    for (const Record& event : events)
        numbers.append(event.number(QStringLiteral("seq")).value_or(-1));
    return numbers;
}

QList<qint64> range(qint64 from, qint64 to)
{
    QList<qint64> numbers;
    for (qint64 seq = from; seq <= to; ++seq)
        numbers.append(seq);
    return numbers;
}

// QCoro::waitFor never returns from a task that throws, so the task is settled first and its
// exception thrown again here. (A bare exception_ptr result would count as a failure itself.)
struct Settled
{
    QList<Record> events;
    std::exception_ptr failure;
};

// The task is a parameter by value, so it lives in this coroutine's frame for as long as it is
// awaited. Whatever it throws is stored, so this wrapper itself ends normally.
QCoro::Task<Settled> settled(QCoro::Task<QList<Record>> task)
{
    Settled outcome;
    try {
        outcome.events = co_await task;
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

// Waits for the wrapper to finish and then throws the stored exception in the caller, where an
// ordinary try block can catch it.
QList<Record> await(QCoro::Task<QList<Record>> task)
{
    Settled outcome = QCoro::waitFor(settled(std::move(task)));
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    return outcome.events;
}

SessionConfiguration trusting(const FakeVudi& server)
{
    SessionConfiguration configuration;
    configuration.tls = server.clientTls();
    return configuration;
}

class TaskEventsTest : public testing::Test
{
protected:
    QList<Record> fetch(const QString& id = taskId) { return await(taskEvents(api, id)); }

    // The order of these two members matters: the client is built from the server's origin and TLS
    // settings, so the server has to be constructed first. It is also destroyed last.
    FakeVudi vudi;
    VudiAPI api{Origin(vudi.originText()), QString(), trusting(vudi)};
};

TEST_F(TaskEventsTest, FetchesPageAfterPageUntilTheTasksLastEvent)
{
    // The first page ends at 50, below 120, so the next request asks for what comes after 50, then
    // after 100. The third page ends at 120, which equals lastSeq, so there is no fourth request.
    serve(vudi, {{QStringLiteral("0"), page(1, 50, 120)},
                 {QStringLiteral("50"), page(51, 100, 120)},
                 {QStringLiteral("100"), page(101, 120, 120)}});
    EXPECT_EQ(seqs(fetch()), range(1, 120));
    EXPECT_EQ(cursorsSent(vudi),
              (QStringList{QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("100")}));
}

TEST_F(TaskEventsTest, StopsWhereAnotherPageCouldNotAdvance)
{
    QJsonObject fractional = page(4, 5, 9);
    // Only the events are replaced, so lastSeq stays 9 and would call for more. The whole page is
    // judged by its last event: 5.5 is not a whole number, so the 4 before it is dropped as well.
    fractional[QStringLiteral("events")] = QJsonArray{QJsonObject{{QStringLiteral("seq"), 4}},
                                                      QJsonObject{{QStringLiteral("seq"), 5.5}}};
    // The cursors show whether a page was asked for, the expected numbers whether it was kept. For
    // example, the page 5 to 10 sent for cursor 10 was requested but ends no higher than 10, so
    // none of it is added. A first page of 1 to 12 with lastSeq 10 is kept whole, and nothing is
    // asked after 12.
    const struct
    {
        const char* name;
        std::map<QString, QJsonObject> pages;
        QList<qint64> expected;
        QStringList cursors;
    } cases[] = {
        {"a page that repeats the cursor is dropped",
         {{QStringLiteral("0"), page(1, 10, 30)}, {QStringLiteral("10"), page(5, 10, 30)}},
         range(1, 10),
         {QStringLiteral("0"), QStringLiteral("10")}},
        {"a page going backwards is dropped",
         {{QStringLiteral("0"), page(1, 10, 30)}, {QStringLiteral("10"), page(2, 3, 30)}},
         range(1, 10),
         {QStringLiteral("0"), QStringLiteral("10")}},
        {"an empty page ends the fetch",
         {{QStringLiteral("0"), page(1, 3, 30)}, {QStringLiteral("3"), page(1, 0, 30)}},
         range(1, 3),
         {QStringLiteral("0"), QStringLiteral("3")}},
        {"a last event without a whole sequence is dropped",
         {{QStringLiteral("0"), page(1, 3, 9)}, {QStringLiteral("3"), fractional}},
         range(1, 3),
         {QStringLiteral("0"), QStringLiteral("3")}},
        {"without the task's last sequence one page is all",
         {{QStringLiteral("0"), page(1, 10, std::nullopt)}},
         range(1, 10),
         {QStringLiteral("0")}},
        {"a last sequence as text is no last sequence",
         {{QStringLiteral("0"), page(1, 10, QStringLiteral("30"))}},
         range(1, 10),
         {QStringLiteral("0")}},
        {"a page reaching the last sequence is the last page",
         {{QStringLiteral("0"), page(1, 10, 10)}},
         range(1, 10),
         {QStringLiteral("0")}},
        {"a page beyond the last sequence is kept and ends the fetch",
         {{QStringLiteral("0"), page(1, 12, 10)}},
         range(1, 12),
         {QStringLiteral("0")}},
        {"no events at all", {{QStringLiteral("0"), page(1, 0, 0)}}, {}, {QStringLiteral("0")}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has its own server, so its request log and page counter start afresh. The
        // client comes after it and is therefore destroyed before it.
        FakeVudi server;
        VudiAPI client(Origin(server.originText()), QString(), trusting(server));
        serve(server, row.pages);
        EXPECT_EQ(seqs(await(taskEvents(client, taskId))), row.expected);
        EXPECT_EQ(cursorsSent(server), row.cursors);
    }
}

TEST_F(TaskEventsTest, AFailedPageEndsTheFetchWithItsError)
{
    // Only the first page is scripted, so the request for what follows 50 gets the server error.
    // The fifty events already read are not returned; the caller gets the error alone.
    serve(vudi, {{QStringLiteral("0"), page(1, 50, 120)}});
    try {
        fetch();
        ADD_FAILURE() << "the fetch succeeded";
    } catch (const VudiError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Events are unavailable."));
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(error.code(), QStringLiteral("events_down"));
    }
    // The failing cursor appears once, so the page is not asked for a second time.
    EXPECT_EQ(cursorsSent(vudi), (QStringList{QStringLiteral("0"), QStringLiteral("50")}));
}

TEST_F(TaskEventsTest, SendsNothingForATaskIdThatIsNotAUuid)
{
    // A page is ready for the correct id, so a fetch that cleaned up one of the ids below and went
    // on would succeed and be noticed.
    serve(vudi, {{QStringLiteral("0"), page(1, 3, 3)}});
    // The id has to be the bare UUID: braces around it are refused, and so are additions that
    // would change the path.
    for (const QString& id :
         {QString(), QStringLiteral("task-1"), QStringLiteral("../") + taskId,
          taskId + QStringLiteral("/x"), QStringLiteral("{") + taskId + QLatin1Char('}')}) {
        SCOPED_TRACE(id.toStdString());
        try {
            fetch(id);
            ADD_FAILURE() << "the fetch succeeded";
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("This task is not available."));
            // Status 0 and an empty code mark an error raised without any reply from the server,
            // which the empty request log confirms at the end.
            EXPECT_EQ(error.status(), 0);
            EXPECT_TRUE(error.code().isEmpty());
        }
    }
    EXPECT_TRUE(vudi.requests().isEmpty());
}

TEST_F(TaskEventsTest, AnUpperCaseIdGoesIntoThePathAsItIs)
{
    const QString upper = taskId.toUpper();
    // The route is scripted directly because serve() always uses the path with the lower-case id.
    vudi.on("GET", QStringLiteral("/api/agent-tasks/") + upper + QStringLiteral("/events"),
            FakeReply::json(200, page(1, 2, 2)));
    EXPECT_EQ(seqs(fetch(upper)), range(1, 2));
    ASSERT_EQ(vudi.requests().size(), 1);
    // The raw target is compared, so this covers the letter case of the id and the exact form of
    // the query.
    EXPECT_EQ(vudi.requests().first().rawTarget,
              QByteArray("/api/agent-tasks/") + upper.toLatin1() + QByteArray("/events?after=0"));
}

} // namespace
