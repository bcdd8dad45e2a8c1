/*
 * Pins the two requests that read automations, where a record's id enters the path only if it is a
 * UUID and is refused otherwise.
 */
#include "client/actions/AutomationRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace AutomationRequestTestLocal {

// Takes any JSON value, so that a case can give the id a wrong type, such as the number 7.
Record automation(const QJsonValue& id)
{
    return Record(QJsonObject{{QStringLiteral("id"), id}});
}

TEST(AutomationRequestTest, ReadsTheAutomationsAndTheRunsOfOne)
{
    const QString id = QStringLiteral("3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b");
    // Malformed and missing ids share one message.
    const Refusal unseen{QStringLiteral("It was deleted, or you can no longer see it.")};
    expectCases({
        {"every automation", [] { return AutomationRequest::list(); },
         get(QStringLiteral("/api/automations"))},
        {"runs of one", [id] { return AutomationRequest::runs(automation(id)); },
         get(QStringLiteral("/api/automations/") + id + QStringLiteral("/runs"))},
        {"id with a path",
         [] { return AutomationRequest::runs(automation(QStringLiteral("../me"))); }, unseen},
        {"id as a number", [] { return AutomationRequest::runs(automation(7)); }, unseen},
        {"no id", [] { return AutomationRequest::runs(Record()); }, unseen},
    });
}

} // namespace AutomationRequestTestLocal
