/*
 * Checks the request each automation action builds, or the message it is refused with. act()
 * applies an action to an automation's record, and a cancel action also carries the run it is
 * about. The first test gives the same unmanageable records to all five actions. The second starts
 * from automations the person manages and varies what a single action needs: a queued run, a
 * prompt or the webhook kind.
 */
#include "client/actions/AutomationAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString base = QStringLiteral("/api/automations/9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f");

const Refusal notYours{QStringLiteral("Only its creator or the project owner manages it.")};
const Refusal notQueued{QStringLiteral("Only a queued prompt can be cancelled.")};
const Refusal noPrompt{QStringLiteral("This automation has no saved prompt.")};
const Refusal notWebhook{QStringLiteral("Only a webhook has a token.")};

// Meets the needs of all five actions at once: the UUID that `base` ends with, canManage true, the
// webhook kind and a prompt that is not blank.
const char* const webhook = R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f", "canManage": true,
                                "kind": "webhook", "prompt": "Go"})";
const char* const queuedRun =
    R"({"id": "0b8e4c1a-2d3f-4a5b-9c6d-7e8f9a0b1c2d", "status": "queued"})";

auto act(AutomationAction action, const char* automation)
{
    return [=] {
        return action.change(record(automation));
    };
}

// nullopt means no body at all, which is not the same as an empty JSON object.
Change bodiless(const char* method, const QString& path)
{
    return Change{path, QString::fromLatin1(method), std::nullopt, {}};
}

TEST(AutomationActionTest, EveryActionNeedsAnAutomationThePersonManages)
{
    // The run given to cancel is a valid queued one, so the refusals below can come only from the
    // automation.
    for (const AutomationAction& action :
         {AutomationAction::toggle(true), AutomationAction::cancel(record(queuedRun)),
          AutomationAction::run(), AutomationAction::remove(), AutomationAction::newToken()}) {
        // The two canManage rows have no prompt either, yet run() gives notYours for them, so the
        // right to manage is checked before the prompt. The number 1 does not count as true.
        expectCases({
            {"no id", act(action, R"({"canManage": true, "kind": "webhook", "prompt": "Go"})"),
             notYours},
            {"id that is not a UUID",
             act(action,
                 R"({"id": "auto-1", "canManage": true, "kind": "webhook", "prompt": "Go"})"),
             notYours},
            {"canManage false", act(action, R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f",
                                                "canManage": false, "kind": "webhook"})"),
             notYours},
            {"canManage as a number", act(action, R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f",
                                                      "canManage": 1, "kind": "webhook"})"),
             notYours},
        });
    }
}

TEST(AutomationActionTest, BuildsTheRequestOfEachAction)
{
    auto cancel = [](const char* run) {
        return act(AutomationAction::cancel(record(run)), webhook);
    };
    // Serves two refusals: its whitespace prompt is no prompt for run(), and its kind has no
    // token. newToken() reports the kind, not the blank prompt.
    const char* cron = R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f", "canManage": true,
                           "kind": "cron", "prompt": "  \n "})";
    expectCases({
        {"switch on", act(AutomationAction::toggle(true), webhook),
         Change{base, QStringLiteral("PATCH"), json(R"({"enabled": true})"), {}}},
        {"switch off", act(AutomationAction::toggle(false), webhook),
         Change{base, QStringLiteral("PATCH"), json(R"({"enabled": false})"), {}}},
        {"cancel a queued run", cancel(queuedRun),
         bodiless("DELETE", base + QStringLiteral("/runs/0b8e4c1a-2d3f-4a5b-9c6d-7e8f9a0b1c2d"))},
        {"cancel a running run",
         cancel(R"({"id": "0b8e4c1a-2d3f-4a5b-9c6d-7e8f9a0b1c2d", "status": "running"})"),
         notQueued},
        {"cancel a run without a status",
         cancel(R"({"id": "0b8e4c1a-2d3f-4a5b-9c6d-7e8f9a0b1c2d"})"), notQueued},
        {"cancel a run whose id is not a UUID", cancel(R"({"id": "run-1", "status": "queued"})"),
         notQueued},
        {"run now", act(AutomationAction::run(), webhook),
         bodiless("POST", base + QStringLiteral("/run"))},
        {"run now with a blank prompt", act(AutomationAction::run(), cron), noPrompt},
        {"delete", act(AutomationAction::remove(), webhook), bodiless("DELETE", base)},
        {"new token of a webhook", act(AutomationAction::newToken(), webhook),
         bodiless("POST", base + QStringLiteral("/token"))},
        {"new token of a cron automation", act(AutomationAction::newToken(), cron), notWebhook},
        {"new token of a once automation",
         act(AutomationAction::newToken(), R"({"id": "9f4c2a1e-3b5d-4c6e-8f70-1a2b3c4d5e6f",
                                               "canManage": true, "kind": "once"})"),
         notWebhook},
    });
}

} // namespace
