/*
 * Checks the functions that turn a task, its events and its links into the texts and choices of a
 * task page: the tone of the state line, the section below the header, pause notices, the result,
 * check lines, work rows and sources. The tests parse JSON literals through record() or records(),
 * call one function or a few related ones and compare the returned values, so no server or widget
 * takes part. Where a test walks a table, SCOPED_TRACE prints the row's JSON when an expectation
 * fails.
 */
#include "app/tasks/TaskSections.h"
#include "client/api/Record.h"
#include "tests/support/AsRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace TaskSectionsTestLocal {

using namespace Qt::StringLiterals;
using namespace TaskSections;

Record record(const char* fields)
{
    // A malformed literal gives a null document and so an empty object. A typo in a test's JSON
    // therefore behaves like "{}" and shows up only as a wrong expectation.
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}

QList<Record> records(const char* array)
{
    QList<Record> all;
    // An element that is not an object becomes a record without fields, so the list keeps its
    // length and order.
    for (const QJsonValue& value : QJsonDocument::fromJson(QByteArray(array)).array())
        all.append(Record(value.toObject()));
    return all;
}

// The line break falls between a JSON key and its value, where whitespace is allowed. The empty
// package is enough for middle() to choose the consent card.
const char* consentEvents = R"([{"seq":1,"kind":"consent","refs":[{"digest":
    "ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12cd34ef56ab12","package":{}}]}])";

TEST(TaskSectionsTest, TheStateLineIsRedForFailuresAndOrangeWhileWaiting)
{
    // Waiting, needs_input and recovery share the warning tone; of the states listed only failed
    // gets the failure tone.
    const std::vector<std::pair<const char*, Tone>> cases{
        {R"({"state":"failed"})", Tone::Failure},      {R"({"state":"waiting"})", Tone::Warning},
        {R"({"state":"needs_input"})", Tone::Warning}, {R"({"state":"recovery"})", Tone::Warning},
        {R"({"state":"running"})", Tone::Plain},       {R"({"state":"completed"})", Tone::Plain},
    };
    for (const auto& [task, tone] : cases) {
        SCOPED_TRACE(task);
        EXPECT_EQ(stateTone(record(task)), tone);
    }
    // Missing numbers read as 0 instead of leaving a gap in the line.
    EXPECT_EQ(revisionLine(record("{}")), u"Revision 0 · attempt 0"_s);
    EXPECT_EQ(revisionLine(record(R"({"revision":4,"attempt":2})")), u"Revision 4 · attempt 2"_s);
}

TEST(TaskSectionsTest, PostsConsentOrTheLoadingLineStandBelowTheHeader)
{
    struct Case
    {
        const char* task;
        bool consentEvent;
        Middle expected;
    };
    // The state is decisive: the last row has a reach target and a consent event, but needs_input
    // still gives None. While waiting for consent, a reach target wins over the event (first row).
    // Without a target, the event decides between the card and the loading line.
    const std::vector<Case> cases{
        {R"({"state":"waiting","reason":"consent","reachTarget":{"title":"Ops"}})", true,
         Middle::Posts},
        {R"({"state":"waiting","reason":"consent"})", true, Middle::Consent},
        {R"({"state":"waiting","reason":"consent"})", false, Middle::LoadingPackage},
        {R"({"state":"waiting","reason":"human_control","reachTarget":{"title":"Ops"}})", false,
         Middle::Posts},
        {R"({"state":"waiting","reason":"human_control"})", false, Middle::None},
        {R"({"state":"needs_input","reason":"consent","reachTarget":{"title":"Ops"}})", true,
         Middle::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.task);
        // An empty list plays the moment before a consent event has been read.
        const QList<Record> events = row.consentEvent ? records(consentEvents) : QList<Record>();
        EXPECT_EQ(middle(record(row.task), events), row.expected);
    }
}

TEST(TaskSectionsTest, PausedAndReviewNotices)
{
    // The review notice has two ways in: the state recovery, or waiting with the reason
    // device_recovery. No value means that no notice is drawn.
    const std::vector<std::pair<const char*, std::optional<QString>>> cases{
        {R"({"state":"needs_input"})", u"Task paused"_s},
        {R"({"state":"recovery"})", u"Execution needs review"_s},
        {R"({"state":"waiting","reason":"device_recovery"})", u"Execution needs review"_s},
        {R"({"state":"waiting","reason":"capacity"})", std::nullopt},
        {R"({"state":"running"})", std::nullopt},
    };
    for (const auto& [task, title] : cases) {
        SCOPED_TRACE(task);
        EXPECT_EQ(pausedTitle(record(task)), title);
    }
    EXPECT_EQ(pausedText(record(R"({"state":"needs_input"})")),
              u"The run ended before completion was confirmed."_s);
    // The blocker's own message replaces the standard sentence, here even without a state.
    EXPECT_EQ(pausedText(record(R"({"blocker":{"message":"Which branch?"}})")), u"Which branch?"_s);
}

TEST(TaskSectionsTest, TheResultTextFallsBackThroughEvidenceSummaryAndPlainText)
{
    struct Case
    {
        const char* task;
        QString text;
        QString title;
        std::optional<QString> evidence;
    };
    // Evidence is returned separately only when it adds something to the text. In the second row
    // the empty text lets "log" move up to be the text, so no evidence remains; in the last row
    // both say "Same", so it is shown once. Without a label the title is "Result".
    const std::vector<Case> cases{
        {R"({"result":{"text":"Done","evidence":"log","label":"Answer"}})", u"Done"_s, u"Answer"_s,
         u"log"_s},
        {R"({"result":{"text":"","evidence":"log"}})", u"log"_s, u"Result"_s, std::nullopt},
        {R"({"result":{"summary":"Short"}})", u"Short"_s, u"Result"_s, std::nullopt},
        {R"({"result":"Plain words"})", u"Plain words"_s, u"Result"_s, std::nullopt},
        {R"({"result":{}})", QString(), u"Result"_s, std::nullopt},
        {R"({"result":{"text":"Same","evidence":"Same"}})", u"Same"_s, u"Result"_s, std::nullopt},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.task);
        const Record task = record(row.task);
        EXPECT_EQ(resultText(task), row.text);
        EXPECT_EQ(resultTitle(task), row.title);
        EXPECT_EQ(evidence(task), row.evidence);
    }
}

TEST(TaskSectionsTest, CheckLines)
{
    // The first row pins the defaults: a missing "passed" counts as failed and a missing duration
    // as 0 ms. An exit value of 2.5 is not a whole number and reads like a missing one.
    const std::vector<std::pair<const char*, QString>> cases{
        {R"({"command":"make test"})", u"make test · Failed · No exit code · 0 ms"_s},
        {R"({"command":"npm t","passed":true,"exitVoda":0,"durationMs":1200})",
         u"npm t · Passed · Exit 0 · 1200 ms"_s},
        {R"({"command":"lint","passed":false,"exitVoda":2.5,"durationMs":7})",
         u"lint · Failed · No exit code · 7 ms"_s},
    };
    for (const auto& [check, line] : cases) {
        SCOPED_TRACE(check);
        EXPECT_EQ(asRead(checkLine(record(check))), line);
    }
}

TEST(TaskSectionsTest, WorkRowsListDispatchesWithTheirStrongestProof)
{
    // Link b has the purpose "context" and drops out, so work[1] is c, work[2] is d and work[3] is
    // e.
    const QList<Record> links = records(R"([
        {"id":"a","purpose":"dispatch","kind":"device","state":"done","verified":true,"stale":true},
        {"id":"b","purpose":"context","kind":"session"},
        {"id":"c","purpose":"dispatch","kind":"delegate_run","state":"stale","stale":true},
        {"id":"d","purpose":"dispatch","kind":"session","state":"done","reportedResult":"Fine"},
        {"id":"e","purpose":"dispatch","kind":"coordinator","state":"running"}])");
    const QList<Record> work = dispatches(links);
    ASSERT_EQ(work.size(), 4);
    // Link a is both verified and stale, and verified wins. Below that come stale, then a mere
    // report, and e has no proof at all.
    EXPECT_EQ(workHeading(work[0]), u"Device · done"_s);
    EXPECT_EQ(workProof(work[0]), u"Verified"_s);
    EXPECT_EQ(workHeading(work[1]), u"Delegate Run · stale"_s);
    EXPECT_EQ(workProof(work[1]), u"Stale: changed after the report"_s);
    EXPECT_EQ(workProof(work[2]), u"Reported, not independently verified"_s);
    EXPECT_EQ(workProof(work[3]), std::nullopt);
    EXPECT_TRUE(filesChanged(links));
    // A stale session link without a purpose does not count as changed files.
    EXPECT_FALSE(filesChanged(records(R"([{"kind":"session","stale":true}])")));

    // A report is cut to its first 200 characters with no ellipsis, so 300 letters leave exactly
    // 200.
    const QString long300(300, u'r');
    const Record report(QJsonObject{{u"reportedResult"_s, long300}});
    EXPECT_EQ(reported(report), QString(200, u'r'));
}

TEST(TaskSectionsTest, SourcesReadTheirTitleOrLocatorAndStatus)
{
    EXPECT_EQ(sourceTitle(record(R"({"title":"Spec","locator":"x"})")), u"Spec"_s);
    EXPECT_EQ(sourceTitle(record(R"({"locator":"https://a"})")), u"https://a"_s);
    // A source without a status counts as current; access_revoked shows that other codes are
    // spelled out in capitalised words.
    EXPECT_EQ(sourceStatus(record("{}")), u" · Current"_s);
    EXPECT_EQ(sourceStatus(record(R"({"status":"access_revoked"})")), u" · Access Revoked"_s);
}

} // namespace TaskSectionsTestLocal
