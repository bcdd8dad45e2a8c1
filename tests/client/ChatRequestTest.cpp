/*
 * Fixes the exact method, path, query and body of the requests that ChatRequest builds for chats.
 * The first tests compare valid input with complete requests, including how a search text is
 * shortened. The remaining ones feed in ids and action paths that would change the shape of the
 * URL and expect the same refusal from each builder that puts them in a path. Case tables carry
 * most of this; takeQuestion is checked by hand because it returns text instead of a request.
 */
#include "client/actions/ChatRequest.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

namespace {

const QString chat = QStringLiteral("/api/chats/c1");
const Refusal noIdentifier{QStringLiteral("This item has no valid identifier.")};

// Expected side for reads of the chat itself, which differ from one another in their query alone.
Change read(const QueryItems& query)
{
    return Change{chat, QStringLiteral("GET"), std::nullopt, query};
}

TEST(ChatRequestTest, BuildsEachRequestOnAChat)
{
    const QJsonObject fields = json(R"({"pinned": true})");
    const QJsonObject body = json(R"({"mode": "chat", "harness": "pi"})");
    const QString c1 = QStringLiteral("c1");
    // Limits are sent as text in the query. The cursor "cursor 7" is expected with its space, so
    // the Change holds the plain value and not a percent-encoded one. An action with no fields
    // still sends an empty object as its body, unlike the deletion, which has none.
    expectCases({
        {"the newest page", [=] { return ChatRequest::page(c1, std::nullopt); },
         read({{QStringLiteral("limit"), QStringLiteral("80")}})},
        {"an older page", [=] { return ChatRequest::page(c1, QStringLiteral("cursor 7")); },
         read({{QStringLiteral("limit"), QStringLiteral("80")},
               {QStringLiteral("before"), QStringLiteral("cursor 7")}})},
        {"the newest entry only", [=] { return ChatRequest::latest(c1); },
         read({{QStringLiteral("limit"), QStringLiteral("1")}})},
        {"its workers", [=] { return ChatRequest::agents(c1); },
         Change{chat + QStringLiteral("/agents"), QStringLiteral("GET"), std::nullopt, {}}},
        {"a new chat", [=] { return ChatRequest::create(body); },
         post(QStringLiteral("/api/chats"), body)},
        {"a patch", [=] { return ChatRequest::modify(c1, fields); },
         Change{chat, QStringLiteral("PATCH"), fields, {}}},
        {"a deletion sends no body", [=] { return ChatRequest::remove(c1); },
         Change{chat, QStringLiteral("DELETE"), std::nullopt, {}}},
        {"a prompt", [=] { return ChatRequest::prompt(c1, body); },
         post(chat + QStringLiteral("/prompt"), body)},
        {"an action", [=] { return ChatRequest::action(c1, QStringLiteral("abort"), {}); },
         post(chat + QStringLiteral("/abort"), QJsonObject{})},
        {"an action of several segments",
         [=] { return ChatRequest::action(c1, QStringLiteral("questions/q1/take"), fields); },
         post(chat + QStringLiteral("/questions/q1/take"), fields)},
    });
}

TEST(ChatRequestTest, SearchSendsTheFirst160Characters)
{
    // One user-perceived character of two code points.
    const QString accent = QStringLiteral("e\u0301");
    const auto search = [](QString query) {
        return [=] {
            return ChatRequest::search(query);
        };
    };
    const auto searched = [](QString query) {
        return post(QStringLiteral("/api/chats/search"),
                    QJsonObject{{QStringLiteral("query"), query}});
    };
    // The cut is made by visible characters: 170 accented letters are 340 UTF-16 units and must
    // come back as 160 letters, or 320 units. Cutting at 160 units would keep just 80 of them.
    // Spaces at the ends are neither trimmed nor a reason to refuse.
    expectCases({
        {"a short query", search(QStringLiteral("ab")), searched(QStringLiteral("ab"))},
        {"spaces stay", search(QStringLiteral(" ab ")), searched(QStringLiteral(" ab "))},
        {"200 characters", search(QString(200, QLatin1Char('x'))),
         searched(QString(160, QLatin1Char('x')))},
        {"clusters are not split", search(accent.repeated(170)), searched(accent.repeated(160))},
    });
}

TEST(ChatRequestTest, AChatIdStaysOneSegment)
{
    // Each id would stop being one plain path segment: a slash adds a segment, "?" and "#" end the
    // path, dots move within it, and "c%31" decodes to "c1", which would name another chat. Empty
    // text, a backslash and a line break are refused as well.
    for (const QString& id :
         {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("c1/abort"),
          QStringLiteral("c1?x=1"), QStringLiteral("c1#x"), QStringLiteral("c%31"),
          QStringLiteral("c1\\x"), QStringLiteral("c1\n")}) {
        SCOPED_TRACE(id.toStdString());
        // The same id goes through each builder that takes one, so a new builder with a chat id
        // needs a row here.
        expectCases({
            {"page", [=] { return ChatRequest::page(id, std::nullopt); }, noIdentifier},
            {"latest", [=] { return ChatRequest::latest(id); }, noIdentifier},
            {"agents", [=] { return ChatRequest::agents(id); }, noIdentifier},
            {"modify", [=] { return ChatRequest::modify(id, {}); }, noIdentifier},
            {"remove", [=] { return ChatRequest::remove(id); }, noIdentifier},
            {"prompt", [=] { return ChatRequest::prompt(id, {}); }, noIdentifier},
            {"action", [=] { return ChatRequest::action(id, QStringLiteral("abort"), {}); },
             noIdentifier},
        });
    }
}

TEST(ChatRequestTest, EverySegmentOfAnActionStaysOneSegment)
{
    const QString c1 = QStringLiteral("c1");
    // Slashes are allowed in an action, so the check applies to the pieces between them.
    // "questions//take" and "abort/" fail because one piece is empty, and "a%2fb" because it hides
    // an encoded slash.
    for (const QString& path :
         {QString(), QStringLiteral("../../admin"), QStringLiteral("questions/q?x=1/take"),
          QStringLiteral("questions//take"), QStringLiteral("abort/"), QStringLiteral("a%2fb")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(gives([=] { return ChatRequest::action(c1, path, {}); }, noIdentifier));
    }
}

TEST(ChatRequestTest, TakingAQuestionKeepsItsIdOneSegment)
{
    EXPECT_EQ(ChatRequest::takeQuestion(QStringLiteral("q1")), QStringLiteral("questions/q1/take"));
    for (const QString& id : {QString(), QStringLiteral(".."), QStringLiteral("../abort"),
                              QStringLiteral("q1/take"), QStringLiteral("q%31")}) {
        SCOPED_TRACE(id.toStdString());
        // The gives helper expects a callable that returns a Change, and takeQuestion returns a
        // string, so the refusal is caught here directly.
        try {
            ChatRequest::takeQuestion(id);
            // Reached only if nothing was thrown; without it an accepted id would let the test
            // pass unnoticed.
            ADD_FAILURE() << "not refused";
        } catch (const VudiError& error) {
            EXPECT_EQ(error.message(), noIdentifier.sentence);
        }
    }
}

} // namespace
