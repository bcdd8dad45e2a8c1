/*
 * Checks which controls a continuous run offers and which request, or which refusal, comes from
 * creating, controlling or deleting one. The helpers build an action and a target run and wrap the
 * call to change() in a function; expectCases receives that function together with the Change or
 * Refusal it should give. Many rows are wrong in several ways at once, so they also fix the order
 * of the checks. That order decides which message a person sees and has to survive any
 * rearrangement of the code under test.
 */
#include "client/actions/ContinuousAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ContinuousActionTestLocal {

namespace {

const QString project = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
// The id at the end is the one run() puts into its records; the two must stay equal or the
// expected paths no longer match.
const QString base = QStringLiteral("/api/continuous/00000000-0000-4000-8000-0000000000c1");

const Refusal unavailable{QStringLiteral("Project unavailable.")};
const Refusal noTask{QStringLiteral("Describe the task.")};
// One message covers both limits, so an overlong title is answered with the same text as an
// overlong task.
const Refusal tooLong{
    QStringLiteral("Use up to 16,000 characters for the task and 120 for the title.")};
const Refusal chooseModel{QStringLiteral("Choose a model.")};
const Refusal chooseLength{QStringLiteral("Choose how long the run may work.")};
const Refusal refresh{QStringLiteral("Refresh this run and try again.")};
const Refusal stopFirst{QStringLiteral("Stop the run before deleting it.")};
const Refusal notOffered{QStringLiteral("This run no longer offers that.")};

// A run of `project` that the person controls, in the given state.
Record run(const char* state, const char* more = "{}")
{
    // Fields in `more` replace the defaults, which is how a row takes away control or moves the
    // run to another project. The state is merged last, so the `state` argument wins over a state
    // given in `more`. Revision 4 is the number the expected requests repeat.
    return record(R"({"id": "00000000-0000-4000-8000-0000000000c1",
                      "projectId": "6ba7b810-9dad-11d1-80b4-00c04fd430c8", "revision": 4,
                      "canControl": true})")
        .merging(json(more))
        .merging({{QStringLiteral("state"), QString::fromUtf8(state)}});
}

// The returned function owns copies of the action, project and run, so it can be called after the
// arguments of this call are gone. By default the project matches the one in run().
auto act(ContinuousAction action, Record target, QString projectId = project)
{
    return [=] {
        return action.change(projectId, target);
    };
}

// The defaults describe a valid request, so a row needs to spell out just the part it is about.
// The target is an empty Record, since no run exists yet.
auto create(QString task, QString title = {}, QString model = QStringLiteral("m-large"),
            qint64 minutes = 60, bool start = true, QString projectId = project)
{
    return act(ContinuousAction::create(std::move(task), std::move(title), std::move(model),
                                        minutes, start),
               Record(), std::move(projectId));
}

// The path carries the project, and so the body of a creation has no project field.
Change created(const QJsonObject& body)
{
    return post(QStringLiteral("/api/projects/") + project + QStringLiteral("/continuous"), body);
}

// These five lengths are what the form offers, not the limits: creation below also accepts 10
// minutes and 44,640.
TEST(ContinuousActionTest, OffersTheFormsRunLengths)
{
    QStringList offered;
    for (const ContinuousAction::Duration& duration : ContinuousAction::durations())
        offered.append(QString::number(duration.minutes) + QLatin1Char('=') + duration.label);
    EXPECT_EQ(offered, QStringList({QStringLiteral("60=1 hour"), QStringLiteral("180=3 hours"),
                                    QStringLiteral("480=8 hours"), QStringLiteral("1440=1 day"),
                                    QStringLiteral("4320=3 days")}));
}

TEST(ContinuousActionTest, OffersTheControlsOfTheRunsState)
{
    // The lists are compared in order as well as in content. A waiting run offers retry in place
    // of pause only when its reason is "stalled"; with another reason, or none, it can be paused.
    // Control must be the JSON value true, so the text "true" and an absent field both leave a run
    // without controls, and so does a state such as "failed".
    const std::pair<Record, QStringList> cases[] = {
        {run("waiting", R"({"waitingReason": "stalled"})"),
         {QStringLiteral("retry"), QStringLiteral("stop")}},
        {run("draft"), {QStringLiteral("start"), QStringLiteral("delete")}},
        {run("running"), {QStringLiteral("pause"), QStringLiteral("stop")}},
        {run("waiting"), {QStringLiteral("pause"), QStringLiteral("stop")}},
        {run("waiting", R"({"waitingReason": "budget"})"),
         {QStringLiteral("pause"), QStringLiteral("stop")}},
        {run("paused"), {QStringLiteral("resume"), QStringLiteral("stop")}},
        {run("finished"), {QStringLiteral("delete")}},
        {run("failed"), {}},
        {run(""), {}},
        {run("running", R"({"canControl": false})"), {}},
        {run("running", R"({"canControl": "true"})"), {}},
        {record(R"({"state": "draft"})"), {}},
    };
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(ContinuousAction::controls(target), expected)
            << QJsonDocument(target.fields()).toJson().toStdString();
}

TEST(ContinuousActionTest, CreatesARun)
{
    // A thumbs-up and a skin tone: two code points and four UTF-16 units, but one character to the
    // reader. With 15,999 letters before it the task is 16,003 units long and still counts as
    // 16,000 characters, so a check on QString::size() would wrongly refuse it.
    const QString emoji = QStringLiteral("\U0001F44D\U0001F3FD");
    // The checks run in the order project, task, lengths, model, minutes. The row for the wrong
    // project also has a blank task, no model and 0 minutes, yet reports the project alone. Task
    // and title are trimmed and a blank title is left out of the body, whereas the model is sent
    // with its spaces. Run time may be 10 to 44,640 minutes, the latter being 31 × 1,440, or 31
    // days; 9 and 44,641 fall just outside.
    expectCases({
        {"started at once, trimmed",
         create(QStringLiteral("  Port the parser \n"), QStringLiteral(" Parser ")),
         created(json(R"({"task": "Port the parser", "model": "m-large", "thinking": "off",
                          "durationMinutes": 60, "start": true, "title": "Parser"})"))},
        {"a draft without a title",
         create(QStringLiteral("Port"), QStringLiteral("   "), QStringLiteral("m"), 4320, false),
         created(json(R"({"task": "Port", "model": "m", "thinking": "off",
                          "durationMinutes": 4320, "start": false})"))},
        {"a model of spaces is sent as given",
         create(QStringLiteral("Port"), {}, QStringLiteral("  "), 10),
         created(json(R"({"task": "Port", "model": "  ", "thinking": "off",
                          "durationMinutes": 10, "start": true})"))},
        {"31 days", create(QStringLiteral("Port"), {}, QStringLiteral("m"), 44640),
         created(json(R"({"task": "Port", "model": "m", "thinking": "off",
                          "durationMinutes": 44640, "start": true})"))},
        {"a project that is not a UUID comes first",
         create(QString(), {}, QString(), 0, true, QStringLiteral("atlas")), unavailable},
        {"a blank task", create(QStringLiteral(" \n "), {}, QString(), 0), noTask},
        {"16,000 characters", create(QString(15999, QLatin1Char('t')) + emoji),
         created(QJsonObject{{QStringLiteral("task"), QString(15999, QLatin1Char('t')) + emoji},
                             {QStringLiteral("model"), QStringLiteral("m-large")},
                             {QStringLiteral("thinking"), QStringLiteral("off")},
                             {QStringLiteral("durationMinutes"), 60},
                             {QStringLiteral("start"), true}})},
        {"16,001 characters", create(QString(16001, QLatin1Char('t'))), tooLong},
        {"a title of 121 characters", create(QStringLiteral("t"), QString(121, QLatin1Char('x'))),
         tooLong},
        {"the length is checked before the model",
         create(QStringLiteral("t"), QString(121, QLatin1Char('x')), QString()), tooLong},
        {"no model", create(QStringLiteral("t"), {}, QString(), 0), chooseModel},
        {"9 minutes", create(QStringLiteral("t"), {}, QStringLiteral("m"), 9), chooseLength},
        {"44,641 minutes", create(QStringLiteral("t"), {}, QStringLiteral("m"), 44641),
         chooseLength},
        {"negative minutes", create(QStringLiteral("t"), {}, QStringLiteral("m"), -60),
         chooseLength},
    });
}

// A request is refused first for its project, then for a run that does not fit, and last for the
// run's state. Hence retry on a draft of another project asks for a refresh, although a draft
// would not offer retry either.
TEST(ContinuousActionTest, ControlsAndDeletesARunThatOffersIt)
{
    // Goes through the word given, so "delete" is refused here even though controls() lists it for
    // a draft; deletion has its own action.
    const auto control = [](const char* word, Record target) {
        return act(ContinuousAction::control(QString::fromUtf8(word)), std::move(target));
    };
    const auto remove = [](Record target) {
        return act(ContinuousAction::remove(), std::move(target));
    };
    // The word in the path is not always the control's own: retry on a stalled run posts to
    // resume.
    const auto posted = [](const char* word) {
        return post(base + QLatin1Char('/') + QLatin1String(word),
                    json(R"({"expectedRevision": 4})"));
    };
    const Record stalled = run("waiting", R"({"waitingReason": "stalled"})");
    const Record elsewhere =
        run("draft", R"({"projectId": "7ba7b810-9dad-11d1-80b4-00c04fd430c8"})");
    // Deleting sends no body and no revision, yet a run whose revision is missing is still
    // refused. A draft without control gets the same "stop first" answer as a running one.
    const Change deleted{base, QStringLiteral("DELETE"), std::nullopt, {}};
    expectCases({
        {"start a draft", control("start", run("draft")), posted("start")},
        {"pause a running run", control("pause", run("running")), posted("pause")},
        {"stop a waiting run", control("stop", run("waiting")), posted("stop")},
        {"resume a paused run", control("resume", run("paused")), posted("resume")},
        {"retry a stalled run resumes it", control("retry", stalled), posted("resume")},
        {"pause a stalled run", control("pause", stalled), notOffered},
        {"resume a running run", control("resume", run("running")), notOffered},
        {"delete as a control word", control("delete", run("draft")), notOffered},
        {"an unknown word", control("restart", run("running")), notOffered},
        {"without control", control("stop", run("running", R"({"canControl": false})")),
         notOffered},
        {"delete a draft", remove(run("draft")), deleted},
        {"delete a finished run", remove(run("finished")), deleted},
        {"delete a running run", remove(run("running")), stopFirst},
        {"delete without control", remove(run("draft", R"({"canControl": false})")), stopFirst},
        {"a run of another project comes before its state", control("retry", elsewhere), refresh},
        {"delete a run of another project", remove(elsewhere), refresh},
        {"a run without a UUID", control("start", run("draft", R"({"id": "run-1"})")), refresh},
        {"a run without a revision", remove(run("draft", R"({"revision": null})")), refresh},
        {"a run with a text revision", control("start", run("draft", R"({"revision": "4"})")),
         refresh},
        {"a project that is not a UUID",
         act(ContinuousAction::remove(), run("draft", R"({"projectId": "atlas"})"),
             QStringLiteral("atlas")),
         unavailable},
    });
}

} // namespace

} // namespace ContinuousActionTestLocal
