/*
 * Checks how a RoutineAction and the JSON record it is aimed at become one Change, or a Refusal
 * with the text to show. A draft is aimed at an agent record and creates a routine; run, pause,
 * enable and remove are aimed at a saved routine. The fixture's act() binds action, record and
 * clock into a function that the case tables call later. Several cases break two rules at once,
 * which fixes the order in which the refusals are chosen.
 */
#include "client/actions/RoutineAction.h"
#include "tests/client/ChangeMatchers.h"
#include "tests/support/ManualClock.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace RoutineActionTestLocal {

namespace {

// Ends in the same id as the routine record below; the two must change together or the expected
// paths no longer match.
const QString routinePath =
    QStringLiteral("/api/agent-routines/3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");

const Refusal unavailable{QStringLiteral("Select an available item.")};
const Refusal nameAndPrompt{QStringLiteral("Name the routine and add instructions.")};
const Refusal pastTime{QStringLiteral("Choose a future time.")};
const Refusal refresh{QStringLiteral("Refresh before editing.")};
const Refusal scope{
    QStringLiteral("Review this routine\u2019s scope and approvals in its full details.")};

const char* const agent = R"({"id": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a"})";
const char* const projectAgent =
    R"({"id": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a",
        "projectId": "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b"})";
const char* const routine = R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 4,
                                "action": "task", "kind": "cron"})";

class RoutineActionTest : public testing::Test
{
protected:
    // Nothing is built here: the change is computed when the returned function is called. It
    // captures the fixture for its clock and keeps target as a bare pointer, so the text must
    // outlive the table, as string literals do.
    std::function<Change()> act(RoutineAction action, const char* target) const
    {
        return [this, action, target] {
            return action.change(record(target), clock);
        };
    }

    // The schedule decides the kind: text such as "0 9 * * *" gives a cron routine, an empty one a
    // once routine. The time is counted from the fixture's clock, so secondsAhead of 0 means due
    // now and a negative value means past. It has no effect on the outcome of the cron cases.
    RoutineAction draft(const char* name, const char* prompt, const char* schedule,
                        qint64 secondsAhead = 3600) const
    {
        return RoutineAction::draft(
            QString::fromUtf8(name), QString::fromUtf8(prompt), QString::fromUtf8(schedule),
            clock.wallTime().addSecs(secondsAhead), QStringLiteral("Europe/Bucharest"));
    }

    static Change created(const char* body)
    {
        return post(QStringLiteral("/api/agent-routines"), json(body));
    }

    ManualClock clock;
};

TEST_F(RoutineActionTest, EveryActionNeedsItsRecordsId)
{
    // The rest of each action is valid, so only the id can cause the refusal: the draft has a
    // name, a prompt and a time an hour ahead, and the records carry revision 4.
    for (const RoutineAction& action :
         {draft("Daily", "Check", ""), RoutineAction::run(QStringLiteral("K")),
          RoutineAction::pause(), RoutineAction::enable(), RoutineAction::remove()}) {
        expectCases({
            {"no id", act(action, R"({"revision": 4})"), unavailable},
            {"id that is not a UUID", act(action, R"({"id": "r-1", "revision": 4})"), unavailable},
        });
    }
}

TEST_F(RoutineActionTest, CreatesARoutineSwitchedOff)
{
    // Blank checks ignore surrounding white space, but the text is sent untrimmed: " Daily " keeps
    // its spaces, while " \n" counts as no name. With the clock at 08:00:00Z, 90 seconds ahead
    // gives runAt 08:01:30Z, and the time zone travels as a separate name. A time equal to now is
    // already too late. The blank name with a time 5 seconds past shows that the name is checked
    // before the time.
    expectCases({
        {"a cron routine, name and prompt as typed",
         act(draft(" Daily ", " Check\n", "0 9 * * *"), agent),
         created(R"({"name": " Daily ", "profileId": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a",
                     "prompt": " Check\n", "timeZone": "Europe/Bucharest", "enabled": false,
                     "action": "task", "kind": "cron", "cron": "0 9 * * *"})")},
        {"any schedule text is sent unchecked", act(draft("Daily", "Check", "whenever"), agent),
         created(R"({"name": "Daily", "profileId": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a",
                     "prompt": "Check", "timeZone": "Europe/Bucharest", "enabled": false,
                     "action": "task", "kind": "cron", "cron": "whenever"})")},
        {"a project agent's routine", act(draft("Daily", "Check", "0 9 * * *"), projectAgent),
         created(R"({"name": "Daily", "profileId": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a",
                     "projectId": "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b",
                     "prompt": "Check", "timeZone": "Europe/Bucharest", "enabled": false,
                     "action": "task", "kind": "cron", "cron": "0 9 * * *"})")},
        {"a once routine in UTC with whole seconds", act(draft("Once", "Check", "", 90), agent),
         created(R"({"name": "Once", "profileId": "7d1e2f3a-4b5c-4d6e-8f7a-9b0c1d2e3f4a",
                     "prompt": "Check", "timeZone": "Europe/Bucharest", "enabled": false,
                     "action": "task", "kind": "once", "runAt": "2027-01-15T08:01:30Z"})")},
        {"a once routine due now", act(draft("Once", "Check", "", 0), agent), pastTime},
        {"a once routine in the past", act(draft("Once", "Check", "", -5), agent), pastTime},
        {"a blank name before a past time", act(draft(" \n", "Check", "", -5), agent),
         nameAndPrompt},
        {"a blank prompt", act(draft("Daily", "\t\n ", "0 9 * * *"), agent), nameAndPrompt},
    });
}

TEST_F(RoutineActionTest, ChangesASavedRoutineAtItsRevision)
{
    // Has no action key either, yet it may not be enabled or run, while the once routine below
    // without an action may be enabled. The kind therefore has to be checked as well as the
    // action.
    const char* webhook = R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 4,
                              "kind": "webhook"})";
    const char* noAction = R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 4,
                               "kind": "once"})";
    const char* message = R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 4,
                              "action": "message", "kind": "cron"})";
    const Change paused{routinePath,
                        QStringLiteral("PATCH"),
                        json(R"({"expectedRevision": 4, "enabled": false})"),
                        {}};
    const Change enabled{routinePath,
                         QStringLiteral("PATCH"),
                         json(R"({"expectedRevision": 4, "enabled": true})"),
                         {}};
    // The revision moves to the query as the text "4", and the body is absent altogether rather
    // than an empty object.
    const Change deleted{routinePath,
                         QStringLiteral("DELETE"),
                         std::nullopt,
                         {{QStringLiteral("expectedRevision"), QStringLiteral("4")}}};
    // The run request sends its key but no revision, although the record must still hold a valid
    // one, as the next test shows.
    const Change ran = post(routinePath + QStringLiteral("/run"), json(R"({"requestKey": "K-7"})"));
    const RoutineAction run = RoutineAction::run(QStringLiteral("K-7"));
    // Pausing and deleting stay open to routines of every kind shown here, while enabling and
    // running are limited to tasks. A routine that cannot be started from here can thus still be
    // stopped.
    expectCases({
        {"pause", act(RoutineAction::pause(), routine), paused},
        {"enable", act(RoutineAction::enable(), routine), enabled},
        {"run", act(run, routine), ran},
        {"delete carries the revision only in its query", act(RoutineAction::remove(), routine),
         deleted},
        {"no action counts as a task", act(RoutineAction::enable(), noAction), enabled},
        {"a webhook routine is paused", act(RoutineAction::pause(), webhook), paused},
        {"a webhook routine is deleted", act(RoutineAction::remove(), webhook), deleted},
        {"a webhook routine is not enabled", act(RoutineAction::enable(), webhook), scope},
        {"a webhook routine is not run", act(run, webhook), scope},
        {"another action is paused", act(RoutineAction::pause(), message), paused},
        {"another action is not enabled", act(RoutineAction::enable(), message), scope},
        {"another action is not run", act(run, message), scope},
    });
}

TEST_F(RoutineActionTest, RefusesARoutineWithoutAPositiveRevision)
{
    // Only a whole number above zero counts, with no conversion: "4" is text, 4.5 has a fraction
    // and true is a boolean. The last record is also a webhook, so enable and run could answer
    // with the scope refusal; expecting refresh proves that the revision is checked first.
    for (const char* stale :
         {R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 0})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": -2})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": "4"})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 4.5})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": true})",
          R"({"id": "3c9d1e2f-4a5b-4c6d-8e7f-9a0b1c2d3e4f", "revision": 0, "kind": "webhook"})"}) {
        for (const RoutineAction& action :
             {RoutineAction::run(QStringLiteral("K")), RoutineAction::pause(),
              RoutineAction::enable(), RoutineAction::remove()}) {
            // Names the record in a failure message, since the same expectation runs for each
            // pairing of record and action.
            SCOPED_TRACE(stale);
            EXPECT_TRUE(gives([&] { return action.change(record(stale), clock); }, refresh));
        }
    }
}

} // namespace

} // namespace RoutineActionTestLocal
