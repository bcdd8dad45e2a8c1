/*
 * Checks the requests and refusals that come from acting on a stored MCP connection, and the
 * status text shown for one. A row's connection is written as JSON, turned into a Record when the
 * row runs, and passed to change() or status(). The id is needed by the four actions tested, while
 * the sign-in method matters to signIn() alone.
 */
#include "client/actions/McpAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

// The id is in capitals here and in the records below, so the rows also show that its case reaches
// the path unchanged.
const QString path = QStringLiteral("/api/mcps/0F8FAD5B-D9CB-469F-A165-70867728950E");
const Refusal reload{QStringLiteral("Reload the connection.")};
const Refusal notOAuth{QStringLiteral("This connection does not use OAuth sign-in.")};

const char* const oauth = R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "auth": "oauth"})";
const char* const token = R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "auth": "token"})";

auto act(McpAction action, const char* connection)
{
    // Copies the action and the pointer, not the text, so the JSON must outlive the row; string
    // literals do.
    return [=] {
        return action.change(record(connection));
    };
}

Change bodiless(const char* method, const QString& target)
{
    return Change{target, QString::fromUtf8(method), std::nullopt, {}};
}

TEST(McpActionTest, ActsOnAStoredConnection)
{
    for (const McpAction& action :
         {McpAction::test(), McpAction::signIn(), McpAction::disconnect(), McpAction::remove()}) {
        // Both records say "oauth", so signIn() too can be refused only for its id.
        expectCases({
            {"no id", act(action, R"({"auth": "oauth"})"), reload},
            {"an id that is not a UUID", act(action, R"({"id": "docs", "auth": "oauth"})"), reload},
        });
    }
    // A missing sign-in method is refused like a wrong one. Testing, disconnecting and removing
    // accept a token connection.
    expectCases({
        {"test", act(McpAction::test(), token), bodiless("POST", path + QStringLiteral("/test"))},
        {"sign in", act(McpAction::signIn(), oauth),
         bodiless("POST", path + QStringLiteral("/oauth"))},
        {"sign in without OAuth", act(McpAction::signIn(), token), notOAuth},
        {"sign in without a sign-in method",
         act(McpAction::signIn(), R"({"id": "0F8FAD5B-D9CB-469F-A165-70867728950E"})"), notOAuth},
        {"disconnect", act(McpAction::disconnect(), token),
         bodiless("POST", path + QStringLiteral("/disconnect"))},
        {"remove", act(McpAction::remove(), token), bodiless("DELETE", path)},
    });
}

TEST(McpActionTest, LabelsTheStatusOfAConnection)
{
    // The count is shown only for a connected server and only when it is a whole number above
    // zero, so "3" as a string, 2.5 and -2 all leave plain "Connected". Status words match by
    // exact case: "Connected" with a capital falls through to "Not tested".
    const struct
    {
        const char* connection;
        const char* label;
    } rows[] = {
        {R"({"status": "connected", "toolCount": 3})", "Connected \u00B7 3 tools"},
        {R"({"status": "connected", "toolCount": 1})", "Connected \u00B7 1 tool"},
        {R"({"status": "connected", "toolCount": 0})", "Connected"},
        {R"({"status": "connected", "toolCount": -2})", "Connected"},
        {R"({"status": "connected", "toolCount": "3"})", "Connected"},
        {R"({"status": "connected", "toolCount": 2.5})", "Connected"},
        {R"({"status": "connected"})", "Connected"},
        {R"({"status": "needs_auth", "toolCount": 3})", "Sign-in needed"},
        {R"({"status": "error"})", "Connection failed"},
        {R"({"status": "Connected"})", "Not tested"},
        {R"({"status": "untested"})", "Not tested"},
        {"{}", "Not tested"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(McpAction::status(record(row.connection)), QString::fromUtf8(row.label))
            << row.connection;
}

} // namespace
