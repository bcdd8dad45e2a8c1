/*
 * Takes one fake agent through start, prompt and exit with code 3, then matches the captured log
 * against a start line and an exit line, and hands over the entered keys, the prompt text and the
 * error output as strings to be kept out.
 */
#include "tests/host/session/FakeAgentFixture.h"
#include "tests/support/CapturedLog.h"

namespace {

using AgentLogTest = FakeAgentFixture;

TEST_F(AgentLogTest, StartAndExitAreLoggedWithoutKeysPromptOrErrorOutput)
{
    // Begins before the agent is launched, or the start line would be missed.
    const CapturedLog log;
    FakeAgent& agent = readyAgent();
    admit(QStringLiteral("c-1"), QStringLiteral("prompt-text-7b3a"));
    ASSERT_EQ(agent.next().value(QStringLiteral("type")).toString(), QStringLiteral("prompt"));
    agent.complain("error-output-5d\n");
    agent.exit(3);
    ASSERT_TRUE(exitDone());

    ASSERT_EQ(host.enteredKeys.size(), 1);
    EXPECT_TRUE(logMatches(
        log,
        {
            QStringLiteral(
                R"(velquarin\.host\.session: agent of chat chat-1 started, generation 1 pid \d+)"),
            QStringLiteral(R"(velquarin\.host\.session: agent of chat chat-1 exited with code 3)"),
        },
        {host.enteredKeys.first().first, host.enteredKeys.first().second,
         QStringLiteral("prompt-text-7b3a"), QStringLiteral("error-output-5d")}));
}

} // namespace
