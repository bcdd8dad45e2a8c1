/*
 * Sends requests that end in different statuses through the gateway and compares the captured log
 * with one expected line per request. A second list holds the keys, tokens, prompt and query texts
 * that the log must not contain.
 */
#include "tests/host/gateway/GatewayFixture.h"
#include "tests/support/CapturedLog.h"

namespace {

const QString modelPath = QStringLiteral("/api/voda/device/v1/chat/completions");

using GatewayLogTest = GatewayFixture;

TEST_F(GatewayLogTest, RequestsAreLoggedWithMethodPathAndStatusButNoKeyOrPrompt)
{
    vudi.on("POST", modelPath, FakeReply::json(200, QByteArray(R"({"id":"c1","choices":[]})")));
    // With the channel offline an admitted internal call is answered with 503 at once, so ask()
    // returns without anyone settling it. The model route does not depend on the channel and still
    // gives 200.
    remote.isOnline = false;

    const CapturedLog log;
    ask("POST", "/v1/chat/completions", {bearer(modelKey)},
        R"({"messages":[{"role":"user","content":"prompt-text-4c1d"}]})");
    ask("POST", "/internal/memory/search", {bearer(internalKey)}, R"({"query":"query-text-9e"})");
    ask("POST", "/internal/memory/search", {bearer(QStringLiteral("vik-guessed-key"))}, "{}");
    // A bare line feed stays inside the request line; it must not start a line of the log.
    ask("GET", "/internal/a\nvelquarin.forged: line", {});

    // The line feed in the path has to appear as "%0A". The last forbidden text is the same path
    // with a real line break, which would look like an entry of its own.
    EXPECT_TRUE(logMatches(
        log,
        {
            QStringLiteral(R"(velquarin\.host\.gateway: POST /v1/chat/completions 200)"),
            QStringLiteral(R"(velquarin\.host\.gateway: POST /internal/memory/search 503)"),
            QStringLiteral(R"(velquarin\.host\.gateway: POST /internal/memory/search 401)"),
            QStringLiteral(R"(velquarin\.host\.gateway: GET /internal/a%0Avelquarin.forged: 401)"),
        },
        {modelKey, internalKey, QStringLiteral("vik-guessed-key"),
         QStringLiteral("prompt-text-4c1d"), QStringLiteral("query-text-9e"),
         QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("Bearer"),
         QStringLiteral("\nvelquarin.forged")}));
}

} // namespace
