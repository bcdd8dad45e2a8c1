/*
 * Plays the agent's side of the handshake that follows a launch and checks how the session comes
 * out of it. The session asks for the agent's commands, then hands over its internal key in a
 * prompt, then asks for the state. Each table row gives the answers to these requests, or none to
 * let the request time out on a manual clock. A failure in the first two steps ends the agent with
 * an error, while a failed state request still leaves it ready, with an empty native session id. A
 * separate test lets the agent exit before its first answer.
 */
#include "tests/host/session/FakeAgentFixture.h"

namespace {

using namespace std::chrono_literals;

// Empty `data` or `error` is left out of the answer altogether, so an agent that sends an empty
// object can't be played with this. A listing without commands still has its `data`, because the
// `commands` member is there.
QJsonObject reply(bool success, const QJsonObject& data = {}, const QString& error = {})
{
    QJsonObject answer{{QStringLiteral("type"), QStringLiteral("response")},
                       {QStringLiteral("success"), success}};
    if (!data.isEmpty())
        answer.insert(QStringLiteral("data"), data);
    if (!error.isEmpty())
        answer.insert(QStringLiteral("error"), error);
    return answer;
}

QJsonObject listing(const QJsonArray& commands)
{
    return reply(true, QJsonObject{{QStringLiteral("commands"), commands}});
}

QJsonObject named(const char* name)
{
    return QJsonObject{{QStringLiteral("name"), QLatin1String(name)}};
}

const QJsonObject handled =
    reply(true, {{QStringLiteral("disposition"), QStringLiteral("handled")}});

const QString notLoaded = QStringLiteral("The Velquarin Pi extension did not load.");
// Only the start of the message: the rows append the agent's own error, or a fixed text when the
// agent gave none.
const QString refused = QStringLiteral("The Velquarin Pi extension refused its key: ");

struct HandshakeRow
{
    const char* name;
    // The agent's answers to the requests it gets, in order; none: it never answers.
    std::optional<QJsonObject> commands;
    // Answers past the row's `requests` are never sent, so rows that fail early leave them empty;
    // there an empty one doesn't mean a timeout.
    std::optional<QJsonObject> auth;
    std::optional<QJsonObject> state;
    // How many requests reach the agent.
    int requests;
    // The failure; none: the agent becomes ready with this native session id.
    std::optional<QString> error;
    // Compared only in rows without an `error`. It is empty when the state request failed or timed
    // out.
    QString nativeId;
};

void PrintTo(const HandshakeRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentHandshakeTest : public FakeAgentFixture,
                           public ::testing::WithParamInterface<HandshakeRow>
{};

TEST_P(AgentHandshakeTest, HandshakeEndsReadyOrEndsTheAgent)
{
    const HandshakeRow& row = GetParam();
    session->startEngine();
    // The local variable hides the fixture's method of the same name, so the call needs `this->`.
    FakeAgent* agent = this->agent(0);
    ASSERT_NE(agent, nullptr);

    // The second value is how far the clock is moved when the agent stays silent. The key prompt
    // is given 630 seconds, far more than the 30 of the other two requests.
    const QList<std::pair<std::optional<QJsonObject>, std::chrono::seconds>> steps{
        {row.commands, 30s}, {row.auth, 630s}, {row.state, 30s}};
    const QStringList types{QStringLiteral("get_commands"), QStringLiteral("prompt"),
                            QStringLiteral("get_state")};
    for (int i = 0; i < row.requests; ++i) {
        // The request is taken before the clock moves or an answer goes out. This keeps the steps
        // in order, and a time limit is tested against a request that has really reached the
        // agent.
        const QJsonObject request = agent->next();
        ASSERT_EQ(request.value(QStringLiteral("type")).toString(), types.at(i));
        if (i == 1) {
            // The key handed over is the internal one. Sending the model key instead would fail
            // here.
            EXPECT_EQ(request.value(QStringLiteral("message")).toString(),
                      QStringLiteral("/velquarin-auth ") + session->keys().internal);
        }
        if (const auto answer = steps.at(i).first) {
            QJsonObject line = *answer;
            // The rows can't know the id a request will carry, so it is copied from the request to
            // tie the answer to it.
            line.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
            agent->say(line);
        } else {
            host.manualClock.advance(steps.at(i).second);
        }
    }

    if (row.error) {
        ASSERT_TRUE(exitDone());
        EXPECT_EQ(session->lastError(), row.error);
        EXPECT_FALSE(session->ready());
        EXPECT_FALSE(session->starting());
        EXPECT_TRUE(events(QStringLiteral("engine_ready")).isEmpty());
        EXPECT_EQ(
            events(QStringLiteral("engine_exited")).first().event.value(QStringLiteral("voda")),
            QJsonValue(15));
        // Nothing more may have been sent after the failing step. With a refused key, for example,
        // no `get_state` must follow.
        EXPECT_TRUE(agent->lines.empty());
        return;
    }
    ASSERT_TRUE(waitUntil([this] { return session->ready(); }));
    EXPECT_FALSE(session->starting());
    EXPECT_FALSE(session->lastError());
    const QList<AgentSession::Entry> ready = events(QStringLiteral("engine_ready"));
    // A second `engine_ready` would be as wrong as none. The event is then compared whole, so
    // extra members fail too.
    ASSERT_EQ(ready.size(), 1);
    EXPECT_EQ(ready.first().event, (QJsonObject{
                                       {QStringLiteral("type"), QStringLiteral("engine_ready")},
                                       {QStringLiteral("nativeSessionId"), row.nativeId},
                                       {QStringLiteral("harnessVersion"), QStringLiteral("1.0.0")},
                                   }));
    EXPECT_EQ(ready.first().generation, 1);
}

// The command must be listed exactly once, as an object with a `name`: listed twice, or given as a
// bare string, it counts as not loaded. For the key prompt success alone isn't enough. In
// `keyNotHandled` the answer succeeds, but its disposition is `started`, so the key counts as
// refused with `no answer` as the reason.
INSTANTIATE_TEST_SUITE_P(
    Rows, AgentHandshakeTest,
    ::testing::Values(
        HandshakeRow{"sound", listing({named("velquarin-auth"), named("compact")}), handled,
                     reply(true, {{QStringLiteral("sessionId"), QStringLiteral("s-1")}}), 3,
                     std::nullopt, QStringLiteral("s-1")},
        HandshakeRow{"listedTwice",
                     listing({named("velquarin-auth"), named("velquarin-auth")}),
                     std::nullopt,
                     std::nullopt,
                     1,
                     notLoaded,
                     {}},
        HandshakeRow{
            "notListed", listing({named("compact")}), std::nullopt, std::nullopt, 1, notLoaded, {}},
        HandshakeRow{"listingFailed",
                     reply(false, {}, QStringLiteral("busy")),
                     std::nullopt,
                     std::nullopt,
                     1,
                     notLoaded,
                     {}},
        HandshakeRow{"listingOfNames",
                     listing({QStringLiteral("velquarin-auth")}),
                     std::nullopt,
                     std::nullopt,
                     1,
                     notLoaded,
                     {}},
        HandshakeRow{"listingTimedOut", std::nullopt, std::nullopt, std::nullopt, 1, notLoaded, {}},
        HandshakeRow{"keyRefused",
                     listing({named("velquarin-auth")}),
                     reply(false, {}, QStringLiteral("bad key")),
                     std::nullopt,
                     2,
                     refused + QStringLiteral("bad key"),
                     {}},
        HandshakeRow{"keyNotHandled",
                     listing({named("velquarin-auth")}),
                     reply(true, {{QStringLiteral("disposition"), QStringLiteral("started")}}),
                     std::nullopt,
                     2,
                     refused + QStringLiteral("no answer"),
                     {}},
        HandshakeRow{"keyTimedOut",
                     listing({named("velquarin-auth")}),
                     std::nullopt,
                     std::nullopt,
                     2,
                     refused + QStringLiteral("Pi did not answer in time."),
                     {}},
        HandshakeRow{"stateFailed", listing({named("velquarin-auth")}), handled,
                     reply(false, {}, QStringLiteral("no state")), 3, std::nullopt,
                     QStringLiteral("")},
        HandshakeRow{"stateTimedOut", listing({named("velquarin-auth")}), handled, std::nullopt, 3,
                     std::nullopt, QStringLiteral("")}));

using AgentHandshakeExitTest = FakeAgentFixture;

TEST_F(AgentHandshakeExitTest, ExitDuringTheHandshakeKeepsItsFailure)
{
    session->startEngine();
    FakeAgent* agent = this->agent(0);
    ASSERT_NE(agent, nullptr);
    ASSERT_EQ(agent->next().value(QStringLiteral("type")).toString(),
              QStringLiteral("get_commands"));
    // The agent leaves while `get_commands` is still open. Even an exit with 0 must then be
    // recorded as the failure of that step, while the exit event still tells how the process
    // itself ended.
    agent->exit(0);
    ASSERT_TRUE(exitDone());
    EXPECT_EQ(session->lastError(), notLoaded);
    EXPECT_FALSE(session->starting());
    const QJsonObject exited = events(QStringLiteral("engine_exited")).first().event;
    EXPECT_EQ(exited.value(QStringLiteral("reason")).toString(), QStringLiteral("exit"));
    EXPECT_EQ(exited.value(QStringLiteral("voda")), QJsonValue(0));
}

} // namespace
