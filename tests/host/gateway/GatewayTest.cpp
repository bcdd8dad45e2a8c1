/*
 * Talks to the gateway over real loopback connections and plays both of its neighbours. An
 * AgentClient sends the HTTP request, FakeRemoteCalls records the frame that the gateway makes of
 * it, and the test hands an answer frame to Gateway::settle, which completes the HTTP answer.
 * Calls that get through use start(), wait for the frame and take the id from it before settling;
 * ask() waits for the whole answer and so suits requests that the gateway answers alone. Time-outs
 * run on the fixture's clock, which the test moves by hand.
 */
#include "tests/host/gateway/GatewayFixture.h"

#include <QRegularExpression>
#include <ostream>

namespace {

using namespace std::chrono_literals;

// The error body on internal and unknown paths: code and message side by side.
QJsonObject flat(const char* code, const char* message)
{
    return {{QStringLiteral("error"), QString::fromUtf8(code)},
            {QStringLiteral("message"), QString::fromUtf8(message)}};
}

// The error body on the model route: "error" is an object there, with the code under both "type"
// and "voda".
QJsonObject nested(const char* code, const char* message)
{
    return {{QStringLiteral("error"),
             QJsonObject{{QStringLiteral("message"), QString::fromUtf8(message)},
                         {QStringLiteral("type"), QString::fromUtf8(code)},
                         {QStringLiteral("voda"), QString::fromUtf8(code)}}}};
}

// Which key a row sends; modelKey and internalKey are the two that the fixture has entered.
enum class Key
{
    // Sends no Authorization header at all, which is not the same as an empty one.
    None,
    Model,
    Internal,
    // Has the prefix of a model key but was not entered for a session.
    Unknown
};

struct AdmissionRow
{
    const char* name;
    QByteArray target;
    Key key;
    // The scheme as written before the key.
    QByteArray scheme;
    // Follows from the target and not from the key: true only for the exact model route.
    bool nestedBody;
};

void PrintTo(const AdmissionRow& row, std::ostream* out)
{
    *out << row.name;
}

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class GatewayAdmissionTest : public GatewayFixture, public testing::WithParamInterface<AdmissionRow>
{};

TEST_P(GatewayAdmissionTest, RefusesWithoutAKeyOfTheRouteKind)
{
    const AdmissionRow& row = GetParam();
    QList<std::pair<QByteArray, QByteArray>> headers;
    // None ends up with the unknown key too, but the header is left out below, so that value is
    // not used.
    const QString key = row.key == Key::Model      ? modelKey
                        : row.key == Key::Internal ? internalKey
                                                   : QStringLiteral("vmk-unknown");
    // The scheme brings its own space, which lets a row write two of them or another scheme.
    if (row.key != Key::None)
        headers.append({"Authorization", row.scheme + key.toUtf8()});
    const auto agent = ask("POST", row.target, headers, "{}");

    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 401 Error");
    EXPECT_EQ(agent->json(), row.nestedBody ? nested("unauthorized", "Not a key of this session.")
                                            : flat("unauthorized", "Not a key of this session."));
    // The refusal has to come before either way out: no frame for the device channel and no
    // request to the server behind the model route.
    EXPECT_TRUE(remote.frames.isEmpty());
    EXPECT_TRUE(vudi.requests().isEmpty());
}

// The scheme has to be exactly "Bearer" and one space, so a valid key fails in lower case or after
// two spaces. A valid key of the other kind fails as well. Unknown paths give 401 even with a
// model key, and a trailing slash is enough to leave the model route and get the flat body.
INSTANTIATE_TEST_SUITE_P(
    Gateway, GatewayAdmissionTest,
    testing::Values(
        AdmissionRow{"no_key_on_the_model_route", "/v1/chat/completions", Key::None, "", true},
        AdmissionRow{"scheme_in_lower_case", "/v1/chat/completions", Key::Model, "bearer ", true},
        AdmissionRow{"two_spaces_after_the_scheme", "/internal/a", Key::Internal, "Bearer  ",
                     false},
        AdmissionRow{"another_scheme", "/internal/a", Key::Internal, "Basic ", false},
        AdmissionRow{"internal_key_on_the_model_route", "/v1/chat/completions", Key::Internal,
                     "Bearer ", true},
        AdmissionRow{"model_key_on_an_internal_path", "/internal/a", Key::Model, "Bearer ", false},
        AdmissionRow{"unknown_key", "/internal/a", Key::Unknown, "Bearer ", false},
        AdmissionRow{"unknown_path", "/v1/models", Key::Model, "Bearer ", false},
        AdmissionRow{"model_route_with_a_trailing_slash", "/v1/chat/completions/", Key::Model,
                     "Bearer ", false}));

using GatewayTest = GatewayFixture;

TEST_F(GatewayTest, AKeyStopsWorkingOnceItsSessionIsUnregistered)
{
    // The fixture's constructor entered both keys, so they are valid up to this call, and one call
    // has to end both.
    gateway.keys().unregister(session);
    for (const QByteArray& target :
         {QByteArray("/v1/chat/completions"), QByteArray("/internal/a")}) {
        const auto agent = ask("POST", target, {bearer(modelKey), bearer(internalKey)});
        EXPECT_EQ(agent->status(), 401) << target.constData();
    }
    EXPECT_TRUE(remote.frames.isEmpty());
}

TEST_F(GatewayTest, UnregisteringASessionKeepsTheKeysOfOthers)
{
    FakeSession other;
    other.chat = QStringLiteral("chat-2");
    // A second session with its own pair of keys. Only the fixture's session is unregistered next,
    // so these have to go on working.
    gateway.keys().enter(other, QStringLiteral("vmk-other"), QStringLiteral("vik-other"));
    gateway.keys().unregister(session);

    // The client is kept in a variable because its destructor closes the connection, and the call
    // has to stay open while the test waits for the frame.
    const auto agent = start("POST", "/internal/notes/read", {bearer(QStringLiteral("vik-other"))});
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
    // Shows that the key was matched to its own session and not merely accepted.
    EXPECT_EQ(remote.frames[0].value(QLatin1String("chatId")).toString(), QStringLiteral("chat-2"));
}

TEST_F(GatewayTest, SendsAnInternalCallAsARemoteCallAndAnswersWithItsResult)
{
    // Changed after the keys were entered, so the 7 in the frame can come only from asking the
    // session again.
    session.number = 7;
    // The query string does not become part of the method: "/internal/notes/read?x=1" is sent as
    // "notes/read".
    const auto agent =
        start("POST", "/internal/notes/read?x=1", {bearer(internalKey)}, R"({"limit":5})");
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
    const QJsonObject frame = remote.frames[0];
    const QString id = frame.value(QLatin1String("id")).toString();
    // An "h" and 24 characters of a 64-letter alphabet, 25 in all. The id is made by the gateway,
    // so the test can check its form but not predict it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^h[A-Za-z0-9_-]{24}$")).match(id).hasMatch())
        << id.toStdString();
    // Compares the frame as a whole, so an extra field fails as surely as a missing one. The id is
    // taken from the frame itself.
    EXPECT_EQ(frame,
              (QJsonObject{{QStringLiteral("type"), QStringLiteral("rpc.req")},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("method"), QStringLiteral("notes/read")},
                           {QStringLiteral("params"), QJsonObject{{QStringLiteral("limit"), 5}}},
                           {QStringLiteral("chatId"), QStringLiteral("chat-1")},
                           {QStringLiteral("generation"), 7}}));

    // Only the value of "result" reaches the agent; type, id and ok stay behind. An array shows
    // that the result need not be an object.
    EXPECT_TRUE(gateway.settle({{QStringLiteral("type"), QStringLiteral("rpc.res")},
                                {QStringLiteral("id"), id},
                                {QStringLiteral("ok"), true},
                                {QStringLiteral("result"), QJsonArray{1, QStringLiteral("two")}}}));
    ASSERT_TRUE(agent->receiveAll());
    EXPECT_EQ(agent->statusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(agent->body(), R"([1,"two"])");
    // Answered once: the same answer again, and the time-out, find nothing.
    EXPECT_FALSE(gateway.settle({{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}}));
    // Settling also has to drop the call's timer, or it would later fire for a call that is
    // already answered.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(GatewayTest, IdsOfCallsDiffer)
{
    // Both clients stay alive, so the two calls are pending together. With equal ids an answer
    // could not be matched to its own call.
    const auto first = start("POST", "/internal/a", {bearer(internalKey)});
    const auto second = start("POST", "/internal/a", {bearer(internalKey)});
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 2; }));
    EXPECT_NE(remote.frames[0].value(QLatin1String("id")),
              remote.frames[1].value(QLatin1String("id")));
}

// The text after "/internal/", and whether it may go out as a method name.
struct MethodRow
{
    const char* name;
    QByteArray method;
    bool allowed;
};

void PrintTo(const MethodRow& row, std::ostream* out)
{
    *out << row.name;
}

class GatewayMethodTest : public GatewayFixture, public testing::WithParamInterface<MethodRow>
{};

TEST_P(GatewayMethodTest, LetsOnlyWellFormedMethodNamesThrough)
{
    const MethodRow& row = GetParam();
    const auto agent = start("POST", "/internal/" + row.method, {bearer(internalKey)});
    // For an allowed name the test ends once the frame is seen. The call is left unanswered and
    // goes away with the client and the gateway.
    if (row.allowed) {
        ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
        EXPECT_EQ(remote.frames[0].value(QLatin1String("method")).toString().toUtf8(), row.method);
        return;
    }
    ASSERT_TRUE(agent->receiveAll());
    // The key is valid, so the request gets past admission and is refused for its name: 404 and
    // not 401.
    EXPECT_EQ(agent->status(), 404);
    EXPECT_EQ(agent->json(), flat("not_found", "Not found."));
    EXPECT_TRUE(remote.frames.isEmpty());
}

// A name consists of segments joined by single slashes, starts with a lower-case letter and has at
// most 128 characters: 128 pass, 129 do not. The path is not decoded first; "notes%2Fread" would
// otherwise become the valid "notes/read".
INSTANTIATE_TEST_SUITE_P(
    Gateway, GatewayMethodTest,
    testing::Values(MethodRow{"nothing_after_the_prefix", "", false},
                    MethodRow{"upper_case_letter", "notes/Read", false},
                    MethodRow{"digit_first", "1notes", false},
                    MethodRow{"double_slash", "notes//read", false},
                    MethodRow{"trailing_slash", "notes/read/", false},
                    MethodRow{"percent_encoded", "notes%2Fread", false},
                    MethodRow{"segments_with_digits_dashes_underscores", "a1/b-2_c/d", true},
                    MethodRow{"exactly_128_characters", QByteArray(128, 'a'), true},
                    MethodRow{"129_characters", QByteArray(129, 'a'), false}));

// A request body and what the gateway has to make of it.
struct BodyRow
{
    const char* name;
    QByteArray body;
    // The params sent, or nothing when the body is refused.
    std::optional<QJsonObject> params;
};

void PrintTo(const BodyRow& row, std::ostream* out)
{
    *out << row.name;
}

class GatewayBodyTest : public GatewayFixture, public testing::WithParamInterface<BodyRow>
{};

TEST_P(GatewayBodyTest, TakesOnlyAJsonObjectAsParams)
{
    const BodyRow& row = GetParam();
    // For the row without a body the request still says "Content-Length: 0", because AgentClient
    // writes that header for a POST in any case.
    const auto agent = start("POST", "/internal/a", {bearer(internalKey)}, row.body);
    if (row.params) {
        ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
        EXPECT_EQ(remote.frames[0].value(QLatin1String("params")), *row.params);
        return;
    }
    ASSERT_TRUE(agent->receiveAll());
    EXPECT_EQ(agent->status(), 400);
    EXPECT_EQ(agent->json(), flat("invalid_input", "The body must be a JSON object."));
    EXPECT_TRUE(remote.frames.isEmpty());
}

// An empty body counts as an empty object, so a call without parameters needs none. Arrays, text
// and numbers are valid JSON but still refused, and the last row shows that the whole body has to
// parse, not just its beginning.
INSTANTIATE_TEST_SUITE_P(
    Gateway, GatewayBodyTest,
    testing::Values(BodyRow{"empty_body", "", QJsonObject()},
                    BodyRow{"object", R"({"a":{"b":[1]}})",
                            QJsonObject{{QStringLiteral("a"),
                                         QJsonObject{{QStringLiteral("b"), QJsonArray{1}}}}}},
                    BodyRow{"array", "[]", std::nullopt},
                    BodyRow{"text", R"("text")", std::nullopt},
                    BodyRow{"number", "5", std::nullopt}, BodyRow{"not_json", "{", std::nullopt},
                    BodyRow{"object_then_garbage", "{} x", std::nullopt}));

TEST_F(GatewayTest, AnswersAtOnceWhileTheChannelIsNotOnline)
{
    remote.isOnline = false;
    // ask() is enough here, since the answer comes without a settle.
    const auto agent = ask("POST", "/internal/a", {bearer(internalKey)});
    EXPECT_EQ(agent->status(), 503);
    EXPECT_EQ(agent->json(), flat("vudi_unavailable", "Velquarin is unreachable."));
    EXPECT_TRUE(remote.frames.isEmpty());
    // Nothing was sent, so no timer may be left waiting for an answer.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

TEST_F(GatewayTest, AnswersACallThatVudiLeavesUnansweredAfter120Seconds)
{
    const auto agent = start("POST", "/internal/a", {bearer(internalKey)});
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
    // One call has one timer, started when the frame goes out.
    EXPECT_EQ(clock.pendingDelays(), QList<std::chrono::milliseconds>{120s});
    // One millisecond short: 119,999 and the 1 below make the full 120,000.
    clock.advance(119'999ms);
    // Waits 50 ms of real time for bytes that must not come. The expectation holds when the wait
    // runs out in silence.
    EXPECT_FALSE(agent->receiveUntil([](const QByteArray& bytes) { return !bytes.isEmpty(); }, 50));

    clock.advance(1ms);
    ASSERT_TRUE(agent->receiveAll());
    EXPECT_EQ(agent->status(), 504);
    EXPECT_EQ(agent->json(), flat("vudi_timeout", "Velquarin did not answer this call in time."));
    // Vudi's late answer is dropped.
    EXPECT_FALSE(
        gateway.settle({{QStringLiteral("id"), remote.frames[0].value(QLatin1String("id"))},
                        {QStringLiteral("ok"), true}}));
}

TEST_F(GatewayTest, AnAnswerWithoutAKnownIdIsNotTaken)
{
    // Three ways of not naming a call: no id, an id that is a number, and a text that belongs to
    // no pending call. All three have to be turned down by the return value alone.
    EXPECT_FALSE(gateway.settle({{QStringLiteral("ok"), true}}));
    EXPECT_FALSE(gateway.settle({{QStringLiteral("id"), 5}, {QStringLiteral("ok"), true}}));
    EXPECT_FALSE(gateway.settle({{QStringLiteral("id"), QStringLiteral("hnothing")}}));
}

struct AnswerRow
{
    const char* name;
    // Without an id, since the gateway picks it only once the call is made; the test adds it.
    QJsonObject frame;
    int status;
    // Compared as bytes, so spacing and the order of the keys count too.
    QByteArray body;
};

void PrintTo(const AnswerRow& row, std::ostream* out)
{
    *out << row.name;
}

// Takes any JSON value, not just an object, so that a row can pass plain text as the error.
QJsonObject failure(QJsonValue error)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// In an answer frame the code stands under "voda"; in the HTTP body made from it, it stands under
// "error".
QJsonObject error(const char* code, const char* message)
{
    return {{QStringLiteral("voda"), QString::fromUtf8(code)},
            {QStringLiteral("message"), QString::fromUtf8(message)}};
}

class GatewayAnswerTest : public GatewayFixture, public testing::WithParamInterface<AnswerRow>
{};

TEST_P(GatewayAnswerTest, TurnsVudisAnswerIntoTheHttpAnswer)
{
    const AnswerRow& row = GetParam();
    const auto agent = start("POST", "/internal/a", {bearer(internalKey)});
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
    QJsonObject frame = row.frame;
    // The gateway finds the waiting connection by this id; without it settle() would return false
    // and the agent would get no answer.
    frame.insert(QStringLiteral("id"), remote.frames[0].value(QLatin1String("id")));
    ASSERT_TRUE(gateway.settle(frame));
    ASSERT_TRUE(agent->receiveAll());
    EXPECT_EQ(agent->status(), row.status);
    EXPECT_EQ(agent->body(), row.body);
}

// Known codes have their own status, and others, such as "conflict_here", give 409. Only a real
// true counts as success: the text "true" is a failure, and with no error object both fields
// become "internal". A code without a message is used as the message as well. An error given as
// plain text is not read as a code, so "unauthorized" gives 409 and "internal".
INSTANTIATE_TEST_SUITE_P(
    Gateway, GatewayAnswerTest,
    testing::Values(AnswerRow{"ok_without_result", {{QStringLiteral("ok"), true}}, 200, "null"},
                    AnswerRow{"ok_as_text_without_error",
                              {{QStringLiteral("ok"), QStringLiteral("true")}},
                              409,
                              R"({"error":"internal","message":"internal"})"},
                    AnswerRow{"rate_limited", failure(error("rate_limited", "Slow down.")), 429,
                              R"({"error":"rate_limited","message":"Slow down."})"},
                    AnswerRow{"body_too_large", failure(error("body_too_large", "Too big.")), 413,
                              R"({"error":"body_too_large","message":"Too big."})"},
                    AnswerRow{"unknown_code", failure(error("conflict_here", "No.")), 409,
                              R"({"error":"conflict_here","message":"No."})"},
                    AnswerRow{"not_found", failure(error("not_found", "Gone.")), 404,
                              R"({"error":"not_found","message":"Gone."})"},
                    AnswerRow{"forbidden", failure(error("forbidden", "No.")), 403,
                              R"({"error":"forbidden","message":"No."})"},
                    AnswerRow{"vudi_unavailable", failure(error("vudi_unavailable", "Down.")), 503,
                              R"({"error":"vudi_unavailable","message":"Down."})"},
                    AnswerRow{"code_without_message",
                              failure(QJsonObject{
                                  {QStringLiteral("voda"), QStringLiteral("bad_request")}}),
                              400, R"({"error":"bad_request","message":"bad_request"})"},
                    AnswerRow{"error_not_an_object", failure(QStringLiteral("unauthorized")), 409,
                              R"({"error":"internal","message":"internal"})"}));

TEST_F(GatewayTest, AGenerationChangedSinceTheKeysWereEnteredIsTheOneSent)
{
    // Both values change after the fixture entered the keys. The frame has to carry the new ones,
    // so the gateway must ask the session at the time of the call and not keep what it saw at
    // entry.
    session.number = 9;
    session.chat = QStringLiteral("chat-9");
    const auto agent = start("POST", "/internal/a", {bearer(internalKey)});
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));
    EXPECT_EQ(remote.frames[0].value(QLatin1String("generation")).toInteger(), 9);
    EXPECT_EQ(remote.frames[0].value(QLatin1String("chatId")).toString(), QStringLiteral("chat-9"));
}

TEST_F(GatewayTest, GoingAwayClosesTheConnectionsOfPendingCalls)
{
    // A gateway of its own, because the test has to destroy it while the client and the fixture
    // live on. It has its own port and knows only the keys entered here.
    auto own = std::make_unique<Gateway>(*vudiLink, remote, clock);
    own->keys().enter(session, QStringLiteral("vmk-own"), QStringLiteral("vik-own"));
    AgentClient agent(own->port());
    agent.send(AgentClient::request("POST", "/internal/a", {bearer(QStringLiteral("vik-own"))}));
    // Makes sure that the call is pending; destroying the gateway earlier could close the
    // connection before the request was read.
    ASSERT_TRUE(waitUntil([&] { return remote.frames.size() == 1; }));

    own.reset();
    ASSERT_TRUE(agent.receiveAll());
    // The agent sees the connection close without a single byte of an HTTP answer.
    EXPECT_TRUE(agent.received().isEmpty());
    // The call's timer has to go with the gateway, since the clock outlives it and could otherwise
    // still fire it.
    EXPECT_TRUE(clock.pendingDelays().isEmpty());
}

} // namespace
