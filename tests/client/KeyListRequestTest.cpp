/*
 * Checks that the Git key, personal API key and MCP connection lists are each read with a GET of
 * their own path, so a changed path fails its row.
 */
#include "client/actions/KeyListRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace KeyListRequestTestLocal {

TEST(KeyListRequestTest, ReadsEachKeysPagesList)
{
    expectCases({
        {"Git keys", [] { return KeyListRequest::gitKeys(); },
         get(QStringLiteral("/api/git-keys"))},
        {"personal API keys", [] { return KeyListRequest::apiKeys(); },
         get(QStringLiteral("/api/me/api-keys"))},
        {"MCP connections", [] { return KeyListRequest::mcpConnections(); },
         get(QStringLiteral("/api/mcps"))},
    });
}

} // namespace KeyListRequestTestLocal
