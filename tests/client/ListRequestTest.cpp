#include "client/actions/ListRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

TEST(ListRequestTest, ReadsEachListOfARefresh)
{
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

} // namespace
