/*
 * Checks how the form for an MCP connection is filled, validated and turned into a request. A
 * draft starts empty or is filled from a stored Record; change() then either refuses it or gives a
 * POST for a new connection and a PUT for an edited one. Saved secrets never come back into the
 * form, so an empty secret or headers field can mean "keep what is stored", which holds only while
 * the address stays the same. The small builders below let a row state just what differs from a
 * valid draft.
 */
#include "client/actions/McpDraft.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace McpDraftTestLocal {

namespace {

const QString connectionPath = QStringLiteral("/api/mcps/0f8fad5b-d9cb-469f-a165-70867728950e");

const Refusal badName{QStringLiteral("Enter a name up to 80 characters.")};
const Refusal badAddress{
    QStringLiteral("Enter the server's full URL, such as https://mcp.example.com/mcp.")};
// One refusal serves two fields, the transport and the sign-in method.
const Refusal badKind{QStringLiteral("Choose a transport and sign-in.")};
const Refusal needToken{QStringLiteral("Enter the bearer token.")};
const Refusal lostHeaders{QStringLiteral(
    "A new address does not keep the saved headers. Enter them again, or {} for none.")};
const Refusal lostSecret{QStringLiteral("A new address does not keep the saved client secret. "
                                        "Enter it again, or clear the client ID.")};
const Refusal badHeaders{QStringLiteral("Headers must be a JSON object with string values.")};
const Refusal reload{QStringLiteral("Reload the connection.")};

// hasSecret and hasHeaders say only that the values exist; the values themselves are not in the
// record.
const char* const stored = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "Docs",
    "url": "https://docs.example.com/mcp", "transport": "sse", "auth": "oauth",
    "clientId": "client-1", "scope": "read", "allowLan": true, "hasSecret": true,
    "hasHeaders": true, "status": "connected"})";
// Has no hasHeaders flag, so moving it to a new address without a token can be refused only for
// the token.
const char* const storedToken = R"({"id": "0f8fad5b-d9cb-469f-a165-70867728950e",
    "url": "https://docs.example.com/mcp", "auth": "token", "hasSecret": true})";

// The defaults, with the form's own http and oauth, make a draft that passes validation, so a
// refused row fails for the one thing it changes.
McpDraft draft(const char* name = "Docs", const char* url = "https://docs.example.com/mcp")
{
    McpDraft form;
    form.name = QString::fromUtf8(name);
    form.url = QString::fromUtf8(url);
    return form;
}

// Takes the form by value and returns the changed copy, so calls can be nested and the draft
// passed in stays as it was. The member pointer fits the QString fields only; allowLan has to be
// set directly.
McpDraft with(McpDraft form, QString McpDraft::*field, const char* value)
{
    form.*field = QString::fromUtf8(value);
    return form;
}

// Without a record the draft is saved as a new connection; with one it is an edit. Both are copied
// into the lambda, so the row does not depend on the locals of the test.
auto save(McpDraft form, std::optional<Record> editing = std::nullopt)
{
    return [=] {
        return form.change(editing);
    };
}

auto edit(McpDraft form, const char* connection)
{
    return save(std::move(form), record(connection));
}

// The body of a new OAuth connection named Docs, with `extra` keys added or replaced.
QJsonObject body(const char* extra = "{}")
{
    // clientId and scope are part of the body even when empty. The token, the client secret and
    // the headers are absent here and have to come in through the extra keys, because leaving them
    // out differs from sending them empty.
    QJsonObject object = json(R"({"name": "Docs", "url": "https://docs.example.com/mcp",
        "transport": "http", "auth": "oauth", "allowLan": false, "clientId": "", "scope": ""})");
    const QJsonObject more = json(extra);
    // insert() replaces a key that is already there: {"auth": "token"} turns "oauth" into "token"
    // and leaves the rest alone.
    for (auto it = more.begin(); it != more.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

Change created(const QJsonObject& body)
{
    return post(QStringLiteral("/api/mcps"), body);
}

Change updated(const QJsonObject& body)
{
    // An edit sends the full body, not just the fields that changed.
    return Change{connectionPath, QStringLiteral("PUT"), body, {}};
}

TEST(McpDraftTest, StartsEmptyAndFillsFromAConnectionWithoutItsSecrets)
{
    const McpDraft empty;
    EXPECT_EQ(empty.transport, QStringLiteral("http"));
    EXPECT_EQ(empty.auth, QStringLiteral("oauth"));
    EXPECT_TRUE(empty.name.isEmpty() && empty.url.isEmpty() && empty.token.isEmpty() &&
                empty.clientId.isEmpty() && empty.clientSecret.isEmpty() && empty.scope.isEmpty() &&
                empty.headers.isEmpty());
    EXPECT_FALSE(empty.allowLan);
    // The number 1 is not a JSON true, so allowLan stays false and only the name differs from an
    // empty draft.
    EXPECT_EQ(McpDraft(record(R"({"name": "X", "allowLan": 1})")),
              with(McpDraft(), &McpDraft::name, "X"));

    // token, clientSecret and headers stay empty in the expected draft although the record says
    // that a secret and headers are saved.
    McpDraft expected = draft();
    expected.transport = QStringLiteral("sse");
    expected.clientId = QStringLiteral("client-1");
    expected.scope = QStringLiteral("read");
    expected.allowLan = true;
    EXPECT_EQ(McpDraft(record(stored)), expected);
}

TEST(McpDraftTest, KeepsSavedSecretsOnlyAtTheSameAddress)
{
    const std::optional<Record> oauth = record(stored);
    const std::optional<Record> token = record(storedToken);
    EXPECT_FALSE(draft().sameAddress(std::nullopt));
    // White space around the address is trimmed before comparing, but the rest must match exactly:
    // a capital in the host already counts as another address, and the saved secrets are then not
    // kept.
    EXPECT_TRUE(draft("Docs", " https://docs.example.com/mcp\n").sameAddress(oauth));
    EXPECT_FALSE(draft("Docs", "https://Docs.example.com/mcp").sameAddress(oauth));

    using Kept = McpDraft::Kept;
    // The first flag is for the secret, the second for the headers.
    EXPECT_EQ(draft().keeps(std::nullopt), (Kept{false, false}));
    EXPECT_EQ(draft().keeps(oauth), (Kept{true, true}));
    // A secret belongs to the sign-in method it was saved for, so switching from OAuth to a token
    // loses it, while the headers stay because they depend on the address alone.
    EXPECT_EQ(with(draft(), &McpDraft::auth, "token").keeps(oauth), (Kept{false, true}));
    EXPECT_EQ(with(draft(), &McpDraft::auth, "token").keeps(token), (Kept{true, false}));
    EXPECT_EQ(draft("Docs", "https://docs.example.com/v2").keeps(oauth), (Kept{false, false}));
    // The flags count only as JSON booleans; the string "true" and the number 1 both read as
    // nothing saved.
    EXPECT_EQ(draft().keeps(record(R"({"url": "https://docs.example.com/mcp", "auth": "oauth",
                                       "hasSecret": "true", "hasHeaders": 1})")),
              (Kept{false, false}));
}

TEST(McpDraftTest, ChecksTheFormInOrder)
{
    const QString eighty = QString(80, QLatin1Char('n'));
    McpDraft longName = draft();
    // 82 characters as typed but 80 once trimmed, so the length must be measured after trimming.
    // The next draft has 81 with nothing to trim.
    longName.name = QStringLiteral(" ") + eighty + QStringLiteral("\n");
    McpDraft tooLong = draft();
    tooLong.name = eighty + QLatin1Char('n');
    McpDraft tokenDraft = with(draft(), &McpDraft::auth, "token");

    // The first row is wrong in both name and address and expects the name's refusal, which fixes
    // that order. The row for the saved secret fills in "{}" as headers because the check for lost
    // headers comes earlier and would hide it. A saved OAuth secret does not stand in for a token,
    // even at the same address. Transport and sign-in words match by exact case, so "HTTP" is
    // unknown.
    expectCases({
        {"a blank name", save(draft(" \n ", "ftp://x")), badName},
        {"81 characters", save(tooLong), badName},
        {"ftp", save(draft("Docs", "ftp://docs.example.com/mcp")), badAddress},
        {"https without a host", save(draft("Docs", "https:///mcp")), badAddress},
        {"no scheme", save(draft("Docs", "docs.example.com/mcp")), badAddress},
        {"not a URL", save(draft("Docs", "https://docs example.com")), badAddress},
        {"an unknown transport", save(with(draft(), &McpDraft::transport, "HTTP")), badKind},
        {"an unknown sign-in", save(with(draft(), &McpDraft::auth, "basic")), badKind},
        {"a new token connection without a token", save(tokenDraft), needToken},
        {"a token at a new address",
         edit(with(tokenDraft, &McpDraft::url, "https://x.test/mcp"), storedToken), needToken},
        {"a token when the saved one was for OAuth", edit(tokenDraft, stored), needToken},
        {"saved headers at a new address", edit(draft("Docs", "https://x.test/mcp"), stored),
         lostHeaders},
        {"a saved secret at a new address with the client id kept",
         edit(with(with(draft("Docs", "https://x.test/mcp"), &McpDraft::headers, "{}"),
                   &McpDraft::clientId, "client-1"),
              stored),
         lostSecret},
        {"headers that are not JSON", save(with(draft(), &McpDraft::headers, "Authorization: x")),
         badHeaders},
        {"headers as an array", save(with(draft(), &McpDraft::headers, R"(["a"])")), badHeaders},
        {"a header with a number", save(with(draft(), &McpDraft::headers, R"({"X-Team": 7})")),
         badHeaders},
        {"a header with a null", save(with(draft(), &McpDraft::headers, R"({"X-Team": null})")),
         badHeaders},
        {"an edited connection without a UUID",
         edit(draft(), R"({"id": "docs", "url": "https://docs.example.com/mcp"})"), reload},
        {"80 characters go out trimmed", save(longName),
         created(body((QByteArray(R"({"name": ")") + eighty.toUtf8() + R"("})").constData()))},
    });
}

TEST(McpDraftTest, SendsWhatTheSignInMethodUses)
{
    // The name, address, client ID and scope go out trimmed, but the token and client secret keep
    // their spaces, since a space may be part of them. The address keeps its capitals as typed.
    McpDraft full = draft("  Docs\t", " HTTPS://Docs.Example.com/mcp \n");
    full.transport = QStringLiteral("sse");
    full.token = QStringLiteral(" tok ");
    full.clientId = QStringLiteral(" client-1\t");
    full.clientSecret = QStringLiteral(" secret ");
    full.scope = QStringLiteral("\tread write ");
    full.headers = QStringLiteral("\n {\"X-Team\": \"blue\"} \n");
    full.allowLan = true;

    // Still carries the client ID, client secret and scope typed for OAuth, so its row shows that
    // they are not sent: the first and last go out empty, the secret not at all.
    const McpDraft tokenDraft = with(full, &McpDraft::auth, "token");
    const McpDraft none = with(full, &McpDraft::auth, "none");
    // A single space is enough to count as a token, because only a truly empty one is missing.
    const McpDraft spaceToken =
        with(with(draft(), &McpDraft::auth, "token"), &McpDraft::token, " ");
    // The client ID is a space and trims to empty, which releases the saved client secret, and
    // "{}" says that no headers are wanted. Together they get past both refusals for a new
    // address.
    const McpDraft renamedAtNewAddress =
        with(with(with(draft("Docs 2", "https://x.test/mcp"), &McpDraft::headers, "{}"),
                  &McpDraft::clientId, " "),
             &McpDraft::auth, "oauth");

    // Empty headers text leaves the key out, which on an edit at the same address keeps what is
    // saved; "{}" sends an empty object, which clears it. An edit that keeps its token or client
    // secret likewise sends no key for it, so the expected body must not show an empty one.
    expectCases({
        {"OAuth with everything", save(full),
         created(json(R"({"name": "Docs", "url": "HTTPS://Docs.Example.com/mcp",
            "transport": "sse", "auth": "oauth", "allowLan": true, "clientId": "client-1",
            "scope": "read write", "clientSecret": " secret ", "headers": {"X-Team": "blue"}})"))},
        {"a token", save(tokenDraft),
         created(json(R"({"name": "Docs", "url": "HTTPS://Docs.Example.com/mcp",
            "transport": "sse", "auth": "token", "allowLan": true, "clientId": "", "scope": "",
            "token": " tok ", "headers": {"X-Team": "blue"}})"))},
        {"no sign-in drops every secret but the headers", save(none),
         created(json(R"({"name": "Docs", "url": "HTTPS://Docs.Example.com/mcp",
            "transport": "sse", "auth": "none", "allowLan": true, "clientId": "", "scope": "",
            "headers": {"X-Team": "blue"}})"))},
        {"a token of spaces counts as given", save(spaceToken),
         created(body(R"({"auth": "token", "token": " "})"))},
        {"empty headers send nothing", save(draft()), created(body())},
        {"{} clears saved headers", save(with(draft(), &McpDraft::headers, " {} ")),
         created(body(R"({"headers": {}})"))},
        {"editing a token connection at the same address keeps its token",
         edit(with(draft(), &McpDraft::auth, "token"), storedToken),
         updated(body(R"({"auth": "token"})"))},
        {"editing at the same address keeps the saved headers and secret", edit(draft(), stored),
         updated(body())},
        {"a new address with the client id cleared and headers given",
         edit(renamedAtNewAddress, stored),
         updated(body(R"({"name": "Docs 2", "url": "https://x.test/mcp", "headers": {}})"))},
        {"a new address with a new secret",
         edit(with(with(with(draft("Docs", "https://x.test/mcp"), &McpDraft::headers, "{}"),
                        &McpDraft::clientId, "client-1"),
                   &McpDraft::clientSecret, "s2"),
              stored),
         updated(body(R"({"url": "https://x.test/mcp", "headers": {}, "clientId": "client-1",
                          "clientSecret": "s2"})"))},
    });
}

} // namespace

} // namespace McpDraftTestLocal
