/*
 * Checks the request that a WorkAction makes from a task record and a request key, or the Refusal
 * it ends in. Each case pairs a callable from steer with the expected outcome, and expectCases
 * compares the two.
 */
#include "client/actions/WorkAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString base = QStringLiteral("/api/agent-tasks/1b4e28ba-2fa1-11d2-883f-0016d3cca427");
const char* const task = R"({"id": "1b4e28ba-2fa1-11d2-883f-0016d3cca427", "revision": 3})";

const Refusal reload{QStringLiteral("Reload the task before continuing.")};

// Returns a callable instead of a result, so that expectCases makes the call and can meet a
// refusal there. Capturing by copy keeps the action alive after steer returns.
auto steer(WorkAction action, const char* target = task)
{
    return [=] {
        return action.change(record(target), QStringLiteral("KEY-2"));
    };
}

Change control(const char* action, const QJsonObject& extra = {})
{
    QJsonObject body{{QStringLiteral("action"), QLatin1String(action)},
                     {QStringLiteral("requestKey"), QStringLiteral("KEY-2")},
                     {QStringLiteral("expectedRevision"), 3}};
    // Merged last, so an extra item would replace a standard one of the same name.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    return post(base + QStringLiteral("/control"), body);
}

TEST(WorkActionTest, SteersTheTaskAtItsRevision)
{
    // Blank text is refused, but other text is sent untrimmed: " note " keeps both spaces.
    // Messages go to their own path, without expectedRevision.
    expectCases({
        {"stop", steer(WorkAction::stop()), control("stop")},
        {"resume", steer(WorkAction::resume()), control("resume")},
        {"redirect keeps the objective as typed",
         steer(WorkAction::redirect(QStringLiteral("  New aim \n"))),
         control("redirect", json(R"({"objective": "  New aim \n"})"))},
        {"a message carries no revision", steer(WorkAction::message(QStringLiteral(" note "))),
         post(base + QStringLiteral("/messages"),
              json(R"({"text": " note ", "kind": "info", "requestKey": "KEY-2"})"))},
        {"blank redirect", steer(WorkAction::redirect(QStringLiteral(" \t\n"))),
         Refusal{QStringLiteral("Enter a new objective.")}},
        {"blank message", steer(WorkAction::message(QStringLiteral("\n\n"))),
         Refusal{QStringLiteral("Write a message.")}},
    });
}

TEST(WorkActionTest, EveryStepNeedsAKnownTaskRevision)
{
    // The blank message is deliberate: it must still give the reload refusal, which shows that the
    // task is checked before the text.
    for (const WorkAction& action :
         {WorkAction::stop(), WorkAction::resume(), WorkAction::redirect(QStringLiteral("x")),
          WorkAction::message(QStringLiteral(" "))}) {
        // The revision must be a positive JSON number; "3" and true are not converted.
        expectCases({
            {"no revision", steer(action, R"({"id": "1b4e28ba-2fa1-11d2-883f-0016d3cca427"})"),
             reload},
            {"revision 0",
             steer(action, R"({"id": "1b4e28ba-2fa1-11d2-883f-0016d3cca427", "revision": 0})"),
             reload},
            {"revision as text",
             steer(action, R"({"id": "1b4e28ba-2fa1-11d2-883f-0016d3cca427", "revision": "3"})"),
             reload},
            {"revision as a boolean",
             steer(action, R"({"id": "1b4e28ba-2fa1-11d2-883f-0016d3cca427", "revision": true})"),
             reload},
            {"id that is not a UUID", steer(action, R"({"id": "task-1", "revision": 3})"), reload},
        });
    }
}

} // namespace
