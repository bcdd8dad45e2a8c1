/*
 * Checks what `AgentFiles` prepares for an agent: the files `write()` puts in its folder, the
 * environment `environment()` derives from an inherited one, and the command line `arguments()`
 * returns. The file tests share a fixture with a temporary folder, write a JSON config through it
 * and read the results back as parsed JSON, so key order and spacing don't count. The environment
 * and argument tests call their function directly and need no folder. Apart from three single
 * tests, the cases are table rows whose `name` ends the test's name, so it must be unique in its
 * table and made of letters, digits or underscores.
 */
#include "host/session/AgentFiles.h"

#include "host/HostError.h"
#include "tests/host/runtime/RuntimeFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

using namespace RuntimeFiles;

namespace {

// Expected texts below spell this number out, with `/v1` after it in `baseUrl` and without in
// `VELQUARIN_API_URL`. Changing it here means changing both.
constexpr quint16 port = 40123;
const QString modelKey = QStringLiteral("vmk_Abc-123_xyz");

// A malformed literal is reported with its text, and the test goes on with an empty object:
// gtest's ASSERT macros can't be used in a function that returns a value. Valid JSON whose top
// level is an array also comes back as an empty object, but without a failure.
QJsonObject json(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

class AgentFilesTest : public ::testing::Test
{
protected:
    QString file(const char* name) const
    {
        return m_dir.path() + QLatin1Char('/') + QLatin1String(name);
    }

    // Invalid JSON or a top level that isn't an object fails the test under the file's name. The
    // caller still gets an object, an empty one, so its own comparison runs and reports too.
    QJsonObject written(const char* name) const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(read(file(name)), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << name;
        EXPECT_TRUE(document.isObject()) << name;
        return document.object();
    }

    void write(const QJsonObject& config)
    {
        AgentFiles::write(m_dir.path(), config, port, modelKey);
    }

    // gtest builds a new fixture for each test, so no test sees another's files. The folder is
    // deleted together with the fixture.
    QTemporaryDir m_dir;
};

// Without a `model` the name falls back to `SmartModel`, which must then agree in the entry's `id`
// and `name`, in `defaultModel` and in the `modelOverrides` key, where the provider stands in
// front of it. Both documents are compared whole, so a setting that is added or dropped anywhere
// fails here.
TEST_F(AgentFilesTest, EmptyConfigWritesTheDefaultModelAndSettings)
{
    write({});

    EXPECT_EQ(written("models.json"), json(R"({"providers": {"velquarin": {
        "baseUrl": "http://127.0.0.1:40123/v1",
        "api": "openai-completions",
        "apiKey": "vmk_Abc-123_xyz",
        "compat": {"supportsDeveloperRole": false, "supportsReasoningEffort": false,
                   "supportsStore": false, "maxTokensField": "max_tokens",
                   "supportsStrictMode": false},
        "models": [{"id": "SmartModel", "name": "SmartModel", "reasoning": false,
                    "input": ["text"], "contextWindow": 131072, "maxTokens": 8192,
                    "cost": {"input": 0, "output": 0, "cacheRead": 0, "cacheWrite": 0}}]
    }}})"));
    EXPECT_EQ(written("settings.json"), json(R"({
        "defaultProvider": "velquarin",
        "defaultModel": "SmartModel",
        "defaultTools": ["+ls"],
        "compaction": {"enabled": true, "reserveTokens": 32768, "keepRecentTokens": 20000,
                       "modelOverrides": {"velquarin/SmartModel": {"reserveTokens": 32768}}},
        "enableInstallTelemetry": false,
        "defaultProjectTrust": "never",
        "cacheWarming": "off",
        "httpIdleTimeoutMs": 900000,
        "retry": {"enabled": true, "maxRetries": 180, "baseDelayMs": 2000,
                  "maxAgentDelayMs": 3600000}
    })"));
    EXPECT_FALSE(QFile::exists(file("APPEND_SYSTEM.md")));
}

TEST_F(AgentFilesTest, ReplacesEarlierFilesWithPrivateOnes)
{
    put(file("models.json"), "left over");
    put(file("settings.json"), "{\"defaultModel\": \"old\"}");
    // The old file is made readable to others on purpose: the mode check below then proves that
    // replacing a file doesn't keep its earlier permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(file("models.json")).constData(), 0644), 0);

    write(json(R"({"model": "m1"})"));

    for (const char* name : {"models.json", "settings.json"}) {
        EXPECT_EQ(modeOf(file(name)), 0600) << name;
        // A line break inside a JSON string is written as an escape, so a raw one could only come
        // from indented output. The files must be compact, on a single line.
        EXPECT_FALSE(read(file(name)).contains('\n')) << name;
    }
    EXPECT_EQ(written("settings.json").value(QLatin1String("defaultModel")),
              QJsonValue(QStringLiteral("m1")));
}

// The folder has to exist before the call. Its absence is reported by an exception, so a caller
// can't overlook it the way it could a return value.
TEST_F(AgentFilesTest, MissingFolderIsAHostError)
{
    EXPECT_THROW(AgentFiles::write(m_dir.path() + QStringLiteral("/absent"), {}, port, modelKey),
                 HostError);
}

struct ModelsRow
{
    const char* name;
    const char* config;
    // This is a template, not JSON yet: `$COST` stands for the zero cost member and `$DEFAULT` for
    // the whole entry that is made up for `model`.
    const char* entries; // expected "models" of the provider
    const char* model;
    // The expected reserve is the `maxTokens` of the default model's first entry plus 4096, kept
    // between 32768 and the largest `qint64`. So 200000 gives 204096, while 8192 gives only 12288
    // and is raised to 32768.
    qint64 reserve;
};

// gtest finds this overload through the row's namespace and prints the name in its messages.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const ModelsRow& row, std::ostream* out)
{
    *out << row.name;
}

class ModelEntriesTest : public AgentFilesTest, public ::testing::WithParamInterface<ModelsRow>
{};

// A bare member without braces, so that it can be pasted into an object after a comma.
const char* zeroCost = R"("cost": {"input": 0, "output": 0, "cacheRead": 0, "cacheWrite": 0})";

// The id is pasted in unescaped, so it must not contain quotes or backslashes. The members repeat
// the default entry that the first test spells out; a changed default has to be changed in both
// places.
QByteArray defaultEntry(const char* id)
{
    return QByteArray(R"({"id": ")") + id + R"(", "name": ")" + id +
           R"(", "reasoning": false, "input": ["text"], "contextWindow": 131072,
              "maxTokens": 8192, )" +
           zeroCost + "}";
}

TEST_P(ModelEntriesTest, KeepsSafeEntriesAndSizesTheCompactionReserve)
{
    const ModelsRow& row = GetParam();
    write(json(row.config));

    QByteArray expected = QByteArray(row.entries);
    // The placeholders are filled in while this is still text, since `[$DEFAULT]` wouldn't parse.
    // A mistake in a row's template leaves an empty array after parsing, which no row expects from
    // the agent's file, so it shows up as a failure.
    expected.replace("$COST", zeroCost);
    expected.replace("$DEFAULT", defaultEntry(row.model));
    // A missing level yields an empty value instead of an error, so a wrong structure ends as an
    // empty array here and fails the comparison below.
    const QJsonArray entries = written("models.json")
                                   .value(QLatin1String("providers"))
                                   .toObject()
                                   .value(QLatin1String("velquarin"))
                                   .toObject()
                                   .value(QLatin1String("models"))
                                   .toArray();
    EXPECT_EQ(entries, QJsonDocument::fromJson(expected).array()) << expected.constData();

    const QJsonObject settings = written("settings.json");
    const QString model = QString::fromUtf8(row.model);
    EXPECT_EQ(settings.value(QLatin1String("defaultModel")).toString(), model);
    const QJsonObject overrides = settings.value(QLatin1String("compaction"))
                                      .toObject()
                                      .value(QLatin1String("modelOverrides"))
                                      .toObject();
    // Comparing the whole object also proves that the default model is the only one with an
    // override, even when other models are configured. The reserve is passed as an integer because
    // the largest `qint64` has no exact double.
    EXPECT_EQ(overrides,
              (QJsonObject{{QStringLiteral("velquarin/") + model,
                            QJsonObject{{QStringLiteral("reserveTokens"), row.reserve}}}}));
}

// An `apiKey`, `baseUrl` or `headers` member drops its entry, even when `headers` is empty, and so
// does an `id` that isn't a string. If no entry of the default model is left, the made-up one is
// appended; its 8192 tokens then set the reserve, which is why another model's 500000 leaves it at
// 32768. Unknown members such as `x` stay. In the last row `maxTokens` is 1023 below the largest
// `qint64`, so adding 4096 would overflow and the sum has to be capped.
INSTANTIATE_TEST_SUITE_P(
    AgentFiles, ModelEntriesTest,
    ::testing::Values(
        ModelsRow{"NoModelsGivesTheDefaultEntry", R"({"model": "m1"})", "[$DEFAULT]", "m1", 32768},
        ModelsRow{"NonStringModelFallsBackToSmartModel", R"({"model": 7})", "[$DEFAULT]",
                  "SmartModel", 32768},
        ModelsRow{"ModelsOfAnotherTypeCountAsNone", R"({"models": {"id": "SmartModel"}})",
                  "[$DEFAULT]", "SmartModel", 32768},
        ModelsRow{"EntriesWithEndpointsKeysHeadersOrNoStringIdAreDropped",
                  R"({"model": "m1", "models": [
                      {"id": "m1", "apiKey": "sk-1"}, {"id": "m1", "baseUrl": "http://x"},
                      {"id": "m1", "headers": {}}, {"id": 1}, {"name": "m1"}, "m1", 3]})",
                  "[$DEFAULT]", "m1", 32768},
        ModelsRow{"LargeMaxTokensKeepsTheEntryAndRaisesTheReserve",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 200000, "x": [1]}]})",
                  R"([{"id": "m1", "maxTokens": 200000, "x": [1], $COST}])", "m1", 204096},
        ModelsRow{"SmallMaxTokensKeepsTheFloor",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 8192}]})",
                  R"([{"id": "m1", "maxTokens": 8192, $COST}])", "m1", 32768},
        ModelsRow{"EntryWithoutMaxTokensKeepsTheFloor",
                  R"({"model": "m1", "models": [{"id": "m1"}]})", R"([{"id": "m1", $COST}])", "m1",
                  32768},
        ModelsRow{"FractionalMaxTokensCountsAsNone",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 40000.5}]})",
                  R"([{"id": "m1", "maxTokens": 40000.5, $COST}])", "m1", 32768},
        ModelsRow{"TextMaxTokensCountsAsNone",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": "90000"}]})",
                  R"([{"id": "m1", "maxTokens": "90000", $COST}])", "m1", 32768},
        ModelsRow{"WholeValuedDoubleIsAnInteger",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 40000.0}]})",
                  R"([{"id": "m1", "maxTokens": 40000, $COST}])", "m1", 44096},
        ModelsRow{
            "OwnCostIsReplacedByZeros",
            R"({"model": "m1", "models": [{"id": "m1", "cost": {"input": 3, "output": 15}}]})",
            R"([{"id": "m1", $COST}])", "m1", 32768},
        ModelsRow{"OtherModelsStayAndTheDefaultIsAppended",
                  R"({"model": "m1", "models": [{"id": "other", "maxTokens": 500000}]})",
                  R"([{"id": "other", "maxTokens": 500000, $COST}, $DEFAULT])", "m1", 32768},
        ModelsRow{"FirstEntryOfTheModelSetsTheReserve",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 50000},
                                                {"id": "m1", "maxTokens": 90000}]})",
                  R"([{"id": "m1", "maxTokens": 50000, $COST},
                      {"id": "m1", "maxTokens": 90000, $COST}])",
                  "m1", 54096},
        ModelsRow{"ReserveStopsAtTheLargestInteger",
                  R"({"model": "m1", "models": [{"id": "m1", "maxTokens": 9223372036854774784}]})",
                  R"([{"id": "m1", "maxTokens": 9223372036854774784, $COST}])", "m1",
                  std::numeric_limits<qint64>::max()}),
    [](const auto& info) { return std::string(info.param.name); });

struct AppendRow
{
    const char* name;
    const char* config;
    bool leftOver;        // an "APPEND_SYSTEM.md" from an earlier launch
    const char* expected; // nullptr: no file afterwards
};

void PrintTo(const AppendRow& row, std::ostream* out)
{
    *out << row.name;
}

class AppendSystemTest : public AgentFilesTest, public ::testing::WithParamInterface<AppendRow>
{};

TEST_P(AppendSystemTest, WritesOrDeletesTheExtraInstructions)
{
    const AppendRow& row = GetParam();
    // The old file must be there before `write()` runs, as the rows with it check that a launch
    // doesn't pick up instructions from an earlier one.
    if (row.leftOver)
        put(file("APPEND_SYSTEM.md"), "earlier");

    write(json(row.config));

    // `nullptr` and an empty string would mean different things here: the second would expect a
    // file with nothing in it. The row with empty text therefore uses `nullptr`, since empty text
    // must leave no file.
    if (row.expected) {
        EXPECT_EQ(read(file("APPEND_SYSTEM.md")), QByteArray(row.expected));
    } else {
        EXPECT_FALSE(QFile::exists(file("APPEND_SYSTEM.md")));
    }
}

// In the first row the `\n` of the raw literal is a JSON escape that becomes a line break on
// parsing, while the expected literal holds the line break itself. Values that aren't text count
// like missing ones and delete the file.
INSTANTIATE_TEST_SUITE_P(
    AgentFiles, AppendSystemTest,
    ::testing::Values(
        AppendRow{"TextIsWrittenAsUtf8", R"({"appendSystem": "Be brief.\nÜber alles ✓"})", false,
                  "Be brief.\nÜber alles ✓"},
        AppendRow{"TextReplacesAnEarlierFile", R"({"appendSystem": "new"})", true, "new"},
        AppendRow{"EmptyTextDeletesAnEarlierFile", R"({"appendSystem": ""})", true, nullptr},
        AppendRow{"NoTextDeletesAnEarlierFile", "{}", true, nullptr},
        AppendRow{"NonTextDeletesAnEarlierFile", R"({"appendSystem": ["a"]})", true, nullptr},
        AppendRow{"NoTextAndNoFileIsFine", "{}", false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

using Variables = std::vector<std::pair<const char*, const char*>>;

// The result starts out empty rather than as a copy of this process's environment, so the rows
// don't depend on the machine that runs them. If a name is repeated, its last value stays.
QProcessEnvironment environmentOf(const Variables& variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables)
        environment.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return environment;
}

// What every launch sets, whatever was inherited.
const Variables agentVariables{
    {"PI_OFFLINE", "1"},
    {"PI_TELEMETRY", "0"},
    {"PI_SKIP_VERSION_CHECK", "1"},
    {"PI_CODING_AGENT_DIR", "/home/h/sessions/chat-1/pi"},
    {"VELQUARIN_API_URL", "http://127.0.0.1:40123"},
    {"VELQUARIN_HOLD_MS", "600000"},
    {"VELQUARIN_HOST_SESSION", "0f8e7c1a-3b2d-4c5e-9f60-718293a4b5c6"},
};

struct EnvironmentRow
{
    const char* name;
    Variables inherited;
    Variables expected; // besides the agent's own variables
};

void PrintTo(const EnvironmentRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentEnvironmentTest : public ::testing::TestWithParam<EnvironmentRow>
{};

TEST_P(AgentEnvironmentTest, ComesFromTheHostWithoutItsOwnVariables)
{
    const EnvironmentRow& row = GetParam();
    QProcessEnvironment expected = environmentOf(row.expected);
    // The agent's variables go in last and win over equal names, just as the tested function has
    // to replace them: an inherited `PI_OFFLINE` of 0 must still come out as 1.
    expected.insert(environmentOf(agentVariables));

    const QProcessEnvironment environment = AgentFiles::environment(
        environmentOf(row.inherited), QStringLiteral("/home/h/sessions/chat-1/pi"), port,
        QStringLiteral("0f8e7c1a-3b2d-4c5e-9f60-718293a4b5c6"));

    // The complete lists are compared, so a variable that slips through from the host fails the
    // test just like a missing one.
    EXPECT_EQ(environment.toStringList(), expected.toStringList());
}

const char* loopbackOnly = "127.0.0.1,localhost,::1";
// This is the inherited `/usr/bin:/bin` with two folders put in front. The default below has the
// same two in front of a longer system path.
const char* fullPath = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";
const char* defaultPath = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// Names are dropped only if `PI_`, `VCODE_` or `VELQUARIN_` stands at their start, in any case:
// `PIPE` lacks the underscore, and `API_KEY` and `MY_VELQUARIN_X` have the prefix further in, so
// they stay. For proxy exclusions `NO_PROXY` decides as soon as it is set, even to an empty value,
// and `no_proxy` is consulted only without it. Both names then get the same list, with the
// loopback hosts at its end.
INSTANTIATE_TEST_SUITE_P(
    AgentFiles, AgentEnvironmentTest,
    ::testing::Values(
        EnvironmentRow{
            "NothingInherited",
            {},
            {{"PATH", defaultPath}, {"NO_PROXY", loopbackOnly}, {"no_proxy", loopbackOnly}}},
        EnvironmentRow{"HostPrefixesGoInAnyCase",
                       {{"PATH", "/usr/bin:/bin"},
                        {"HOME", "/home/h"},
                        {"PI_OFFLINE", "0"},
                        {"pi_token", "x"},
                        {"Pi_Mixed", "x"},
                        {"VCODE_A", "x"},
                        {"vcode_b", "x"},
                        {"VELQUARIN_HOST_HOME", "/h"},
                        {"Velquarin_Debug", "1"},
                        {"PIPE", "kept"},
                        {"API_KEY", "kept"},
                        {"MY_VELQUARIN_X", "kept"}},
                       {{"PATH", fullPath},
                        {"HOME", "/home/h"},
                        {"PIPE", "kept"},
                        {"API_KEY", "kept"},
                        {"MY_VELQUARIN_X", "kept"},
                        {"NO_PROXY", loopbackOnly},
                        {"no_proxy", loopbackOnly}}},
        EnvironmentRow{
            "EmptyPathGetsTheDefaultSearchPath",
            {{"PATH", ""}},
            {{"PATH", defaultPath}, {"NO_PROXY", loopbackOnly}, {"no_proxy", loopbackOnly}}},
        EnvironmentRow{"InheritedUpperCaseExclusionsComeFirst",
                       {{"NO_PROXY", "corp.example,.internal"}, {"no_proxy", "ignored"}},
                       {{"PATH", defaultPath},
                        {"NO_PROXY", "corp.example,.internal,127.0.0.1,localhost,::1"},
                        {"no_proxy", "corp.example,.internal,127.0.0.1,localhost,::1"}}},
        EnvironmentRow{"LowerCaseExclusionsCountWithoutUpperCase",
                       {{"no_proxy", "corp.example"}},
                       {{"PATH", defaultPath},
                        {"NO_PROXY", "corp.example,127.0.0.1,localhost,::1"},
                        {"no_proxy", "corp.example,127.0.0.1,localhost,::1"}}},
        EnvironmentRow{
            "EmptyUpperCaseExclusionsAreLeftOut",
            {{"NO_PROXY", ""}, {"no_proxy", "corp.example"}},
            {{"PATH", defaultPath}, {"NO_PROXY", loopbackOnly}, {"no_proxy", loopbackOnly}}},
        EnvironmentRow{
            "EmptyLowerCaseExclusionsAreLeftOut",
            {{"no_proxy", ""}},
            {{"PATH", defaultPath}, {"NO_PROXY", loopbackOnly}, {"no_proxy", loopbackOnly}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentsRow
{
    const char* name;
    const char* config;
    const char* model;
    const char* thinking;
};

void PrintTo(const ArgumentsRow& row, std::ostream* out)
{
    *out << row.name;
}

class AgentArgumentsTest : public ::testing::TestWithParam<ArgumentsRow>
{};

TEST_P(AgentArgumentsTest, NameTheEntryJournalModelThinkingAndExtension)
{
    const ArgumentsRow& row = GetParam();
    // Each argument is an element of its own, so the space in `chat 1` needs no quoting. The order
    // is part of the expectation, because each option must be followed directly by its value.
    const QStringList expected{
        QStringLiteral("/rt/pi/dist/bundle/rpc-entry.js"),
        QStringLiteral("--session"),
        QStringLiteral("/home/h/sessions/chat 1/session.jsonl"),
        QStringLiteral("--model"),
        QString::fromUtf8(row.model),
        QStringLiteral("--thinking"),
        QString::fromUtf8(row.thinking),
        QStringLiteral("--no-approve"),
        QStringLiteral("--no-extensions"),
        QStringLiteral("-e"),
        QStringLiteral("/home/h/extension/abc/index.ts"),
    };
    EXPECT_EQ(AgentFiles::arguments(QStringLiteral("/rt/pi/dist/bundle/rpc-entry.js"),
                                    QStringLiteral("/home/h/sessions/chat 1/session.jsonl"),
                                    json(row.config),
                                    QStringLiteral("/home/h/extension/abc/index.ts")),
              expected);
}

// A `null` model or a `thinking` of `true` is treated like a missing one rather than turned into
// text. The provider is put in front of configured and default names alike.
INSTANTIATE_TEST_SUITE_P(
    AgentFiles, AgentArgumentsTest,
    ::testing::Values(ArgumentsRow{"Defaults", "{}", "velquarin/SmartModel", "off"},
                      ArgumentsRow{"ConfiguredModelAndThinking",
                                   R"({"model": "m1", "thinking": "high"})", "velquarin/m1",
                                   "high"},
                      ArgumentsRow{"NonTextValuesFallBack", R"({"model": null, "thinking": true})",
                                   "velquarin/SmartModel", "off"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
