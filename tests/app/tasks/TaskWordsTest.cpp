/*
 * Checks the wording and the yes/no rules that depend on a task's codes: its label, its title,
 * whether it needs a post review, whether it can be resumed, and the words for its events. The
 * tests feed small JSON records to the TaskWords functions and compare the results row by row. The
 * last test guards the lookup tables behind the words by their sizes and two sample entries.
 */
#include "app/tasks/TaskWords.h"
#include "client/api/Record.h"
#include "tests/support/AsRead.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace TaskWordsTestLocal {

using namespace Qt::StringLiterals;

// Also builds the event records for TaskWords::event(), since both are plain JSON objects wrapped
// in a Record.
Record task(const char* fields)
{
    return Record(QJsonDocument::fromJson(QByteArray(fields)).object());
}

// The name goes to SCOPED_TRACE, so a failing row is found without reading its JSON.
struct Case
{
    const char* name;
    const char* task;
    QString expected;
};

TEST(TaskWordsTest, LabelsFollowStateBlockerAndReason)
{
    // With needs_input the blocker's kind picks the label. An unknown kind such as "lunch" gives
    // "Task paused", while an empty or missing kind gives "Needs your input". A known reason
    // replaces the label of a waiting task but follows "Failed · " on a failed one, and a running
    // task ignores it. States outside the table are spelled out whatever their case, so ON_HOLD
    // reads "On Hold".
    const std::vector<Case> cases{
        {"question blocker", R"({"state":"needs_input","blocker":{"kind":"question"}})",
         u"Answer needed"_s},
        {"checks blocker", R"({"state":"needs_input","blocker":{"kind":"checks"}})",
         u"Completion checks failed"_s},
        {"unknown blocker kind", R"({"state":"needs_input","blocker":{"kind":"lunch"}})",
         u"Task paused"_s},
        {"no blocker", R"({"state":"needs_input"})", u"Needs your input"_s},
        {"blocker with empty kind", R"({"state":"needs_input","blocker":{"kind":""}})",
         u"Needs your input"_s},
        {"waiting for a timer", R"({"state":"waiting","reason":"timer"})",
         u"Waiting for its check-in"_s},
        {"waiting for an unknown reason", R"({"state":"waiting","reason":"moon"})", u"Waiting"_s},
        {"failed for capacity", R"({"state":"failed","reason":"capacity"})",
         u"Failed · Waiting for a sandbox"_s},
        {"failed without reason", R"({"state":"failed"})", u"Failed"_s},
        {"running with a reason", R"({"state":"running","reason":"consent"})", u"Working"_s},
        {"cancelled", R"({"state":"cancelled"})", u"Stopped"_s},
        {"state outside the table", R"({"state":"on_hold"})", u"On Hold"_s},
        {"shouting state", R"({"state":"ON_HOLD"})", u"On Hold"_s},
        {"no state", R"({})", QString()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(asRead(TaskWords::label(task(row.task))), row.expected);
    }
}

TEST(TaskWordsTest, TitlesPreferTheOwnTitleElseTheFirstObjectiveLineCutAtEighty)
{
    // Eighty characters are the longest title taken from an objective that stays whole. With 81,
    // the first 79 and an ellipsis remain, which makes 80 again.
    const QString eighty(80, u'a');
    const QString eightyOne(81, u'b');
    const QString longTitle(200, u't');
    // Each flag is one user-perceived character of several code points.
    const QString flags = QString(u"🇫🇷"_s).repeated(81);
    // Leading blank lines of the objective are skipped, and one made only of line breaks falls
    // back to "Task". Length counts what a reader sees: a flag takes four UTF-16 units, so cutting
    // by units would leave far fewer than 79 flags or split one. The limit does not touch an own
    // title, which keeps all its 200 letters, and an empty own title counts as missing.
    const std::vector<std::pair<QJsonObject, QString>> cases{
        {{{u"objective"_s, u"\n\nThird line\nfourth"_s}}, u"Third line"_s},
        {{{u"objective"_s, u"\n\n\n"_s}}, u"Task"_s},
        {{}, u"Task"_s},
        {{{u"objective"_s, eighty}}, eighty},
        {{{u"objective"_s, eightyOne}}, QString(79, u'b') + u"…"_s},
        {{{u"objective"_s, flags}}, QString(u"🇫🇷"_s).repeated(79) + u"…"_s},
        {{{u"title"_s, longTitle}, {u"objective"_s, u"ignored"_s}}, longTitle},
        {{{u"title"_s, u""_s}, {u"objective"_s, u"Used"_s}}, u"Used"_s},
    };
    for (const auto& [fields, expected] : cases) {
        SCOPED_TRACE(QJsonDocument(fields).toJson(QJsonDocument::Compact).toStdString());
        EXPECT_EQ(TaskWords::title(Record(fields)), expected);
    }
}

// Has no name field because the short JSON itself serves as the trace.
struct RuleCase
{
    const char* task;
    bool expected;
};

TEST(TaskWordsTest, PostReviewOnlyWhileWaitingForConsentOrHumanControl)
{
    // State and reason must both match: needs_input with the reason consent is not enough, nor is
    // waiting with the reason review.
    const std::vector<RuleCase> cases{
        {R"({"state":"waiting","reason":"consent"})", true},
        {R"({"state":"waiting","reason":"human_control"})", true},
        {R"({"state":"waiting","reason":"review"})", false},
        {R"({"state":"needs_input","reason":"consent"})", false},
        {R"({"state":"needs_input","reason":"human_control"})", false},
    };
    for (const RuleCase& row : cases) {
        SCOPED_TRACE(row.task);
        EXPECT_EQ(TaskWords::needsPostReview(task(row.task)), row.expected);
    }
}

TEST(TaskWordsTest, ResumableTasks)
{
    // The destination matters as much as the state. Research tasks are refused in each state tried
    // here. While waiting, access_revoked allows a missing destination, but device_recovery needs
    // device_voda to be named. A reason counts only while waiting, so a failed task with
    // access_revoked stays refused.
    const std::vector<RuleCase> cases{
        {R"({"state":"needs_input","destination":"research"})", false},
        {R"({"state":"recovery","destination":"research"})", false},
        {R"({"state":"recovery"})", true},
        {R"({"state":"needs_input","destination":"device_voda"})", true},
        {R"({"state":"waiting","reason":"access_revoked"})", true},
        {R"({"state":"waiting","reason":"access_revoked","destination":"device_voda"})", true},
        {R"({"state":"waiting","reason":"access_revoked","destination":"research"})", false},
        {R"({"state":"waiting","reason":"device_recovery","destination":"device_voda"})", true},
        {R"({"state":"waiting","reason":"device_recovery"})", false},
        {R"({"state":"waiting","reason":"capacity","destination":"device_voda"})", false},
        {R"({"state":"running"})", false},
        {R"({"state":"completed"})", false},
        {R"({"state":"failed","reason":"access_revoked"})", false},
        {R"({"state":"cancelled"})", false},
    };
    for (const RuleCase& row : cases) {
        SCOPED_TRACE(row.task);
        EXPECT_EQ(TaskWords::resumable(task(row.task)), row.expected);
    }
}

TEST(TaskWordsTest, EventsReadTheirWordThenTheStateWordThenTheKindSpelledOut)
{
    // The code consent exists as an event and as a reason with different words. The event must
    // read "Consent requested", not "Waiting for your consent".
    const std::vector<Case> cases{
        {"event word", R"({"kind":"decided_itself"})", u"Decided without you"_s},
        {"same code as a reason", R"({"kind":"consent"})", u"Consent requested"_s},
        {"state word", R"({"kind":"completed"})", u"Completed"_s},
        {"spelled out", R"({"kind":"tool_call"})", u"Tool Call"_s},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TaskWords::event(task(row.task)), row.expected);
    }
}

TEST(TaskWordsTest, TablesHoldEveryCode)
{
    // The sizes are exact, so adding or removing a code in a table means changing the number here
    // as well.
    EXPECT_EQ(TaskWords::states().size(), 9);
    EXPECT_EQ(TaskWords::reasons().size(), 22);
    EXPECT_EQ(TaskWords::events().size(), 18);
    EXPECT_EQ(TaskWords::reasons().value(u"consent"_s), u"Waiting for your consent"_s);
    EXPECT_EQ(TaskWords::reasons().value(u"human_paused"_s),
              u"Paused until you return control to Tavro"_s);
}

} // namespace TaskWordsTestLocal
