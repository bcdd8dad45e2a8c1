/*
 * Checks which request each list action describes. A row pairs a deferred call with the expected
 * Change, made of path, method, optional body and query items, and expectCases receives the whole
 * table. Rows that need a query spell the Change out; the others use get().
 */
#include "client/actions/ListRequest.h"
#include "client/actions/AlertCheckRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

TEST(ListRequestTest, ReadsEachListOfARefresh)
{
    // Only the chats ask for more than the plain list: their query item include=device brings in
    // the computers.
    expectCases({
        {"chats with their computers", [] { return ListRequest::chats(); },
         Change{QStringLiteral("/api/chats"),
                QStringLiteral("GET"),
                std::nullopt,
                {{QStringLiteral("include"), QStringLiteral("device")}}}},
        {"projects", [] { return ListRequest::projects(); }, get(QStringLiteral("/api/projects"))},
        {"models", [] { return ListRequest::models(); }, get(QStringLiteral("/api/models"))},
        {"Voda status", [] { return ListRequest::vodaStatus(); },
         get(QStringLiteral("/api/voda/status"))},
        {"computers", [] { return ListRequest::devices(); },
         get(QStringLiteral("/api/voda/devices"))},
        {"folders", [] { return ListRequest::folders(); },
         get(QStringLiteral("/api/voda/workspaces"))},
        {"Voda models", [] { return ListRequest::vodaModels(); },
         get(QStringLiteral("/api/voda/models"))},
    });
}

TEST(ListRequestTest, TheBackgroundCheckReadsTheCoworkersAndEveryKindOfInboxItem)
{
    // The inbox kinds travel as one comma-separated value, so a kind added, dropped or moved in
    // the request must change in this string too.
    expectCases({
        {"coworkers", [] { return AlertCheckRequest::coworkers(); },
         get(QStringLiteral("/api/agents"))},
        {"inbox", [] { return AlertCheckRequest::inbox(); },
         Change{QStringLiteral("/api/attention"),
                QStringLiteral("GET"),
                std::nullopt,
                {{QStringLiteral("include"),
                  QStringLiteral("device,rooms,memories,check_ins,watches,routines,actions")}}}},
    });
}

} // namespace
