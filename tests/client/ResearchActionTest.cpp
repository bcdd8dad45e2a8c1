#include "client/actions/ResearchAction.h"
#include "tests/client/ChangeMatchers.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <ostream>

namespace {

const QString connection = QStringLiteral("/api/research/connection");
const QString runPath = QStringLiteral("/api/research/0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f");

const Refusal badAddress{
    QStringLiteral("Use your Vantry's HTTPS address, such as https://vantry.example.com.")};
const Refusal noKey{QStringLiteral("Enter the API key from Vantry \u2192 Agents.")};
const Refusal badOptions{QStringLiteral("Invalid research options.")};
const Refusal badConcurrency{QStringLiteral("Choose 1 to 6 runs at once.")};
const Refusal oneHour{QStringLiteral("Set both hours, or leave both empty.")};
const Refusal badSlug{QStringLiteral("Enter the Vantry project's slug.")};
const Refusal badProject{QStringLiteral("Choose a project.")};
const Refusal reload{QStringLiteral("Reload research.")};
const Refusal notAccepted{QStringLiteral("Only accepted research can be continued.")};
const Refusal badFollowUp{
    QStringLiteral("Enter a title, what to add and at least one acceptance criterion.")};
const Refusal cannotPublish{QStringLiteral("This run can no longer publish.")};
const Refusal badPaths{QStringLiteral("Choose up to 10 files.")};
const Refusal ended{QStringLiteral("This run has ended.")};

const char* const acceptedRun = R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f",
                                    "state": "ended", "outcome": "accepted"})";

auto act(ResearchAction action, const char* run = "{}")
{
    return [=] {
        return action.change(record(run));
    };
}

struct Address
{
    const char* typed;
    std::optional<const char*> origin;
};

void PrintTo(const Address& row, std::ostream* out)
{
    *out << '"' << row.typed << '"';
}

class VantryOrigin : public testing::TestWithParam<Address>
{};

TEST_P(VantryOrigin, KeepsOnlyTheHttpsOrigin)
{
    const std::optional<QString> origin =
        ResearchAction::vantryOrigin(QString::fromUtf8(GetParam().typed));
    if (GetParam().origin)
        EXPECT_EQ(origin, QString::fromUtf8(*GetParam().origin));
    else
        EXPECT_EQ(origin, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, VantryOrigin,
    testing::Values(Address{"vantry.example.com", "https://vantry.example.com"},
                    Address{"  vantry.example.com/\n", "https://vantry.example.com"},
                    Address{"HTTPS://Vantry.Example.COM:443/", "https://vantry.example.com"},
                    Address{"https://vantry.example.com:8443", "https://vantry.example.com:8443"},
                    Address{"localhost:8443", "https://localhost:8443"},
                    Address{"https://[::1]:8443", "https://[::1]:8443"},
                    Address{"10.0.0.5", "https://10.0.0.5"},
                    Address{"http://vantry.example.com", std::nullopt},
                    Address{"ftp://vantry.example.com", std::nullopt},
                    Address{"https://vantry.example.com/notebook", std::nullopt},
                    Address{"https://vantry.example.com/?x=1", std::nullopt},
                    Address{"https://vantry.example.com?", std::nullopt},
                    Address{"https://vantry.example.com#top", std::nullopt},
                    Address{"https://ann@vantry.example.com", std::nullopt},
                    Address{"https://ann:secret@vantry.example.com", std::nullopt},
                    Address{"https://@vantry.example.com", std::nullopt},
                    Address{"vantry.example.com:99999", std::nullopt},
                    Address{"https://", std::nullopt}, Address{"", std::nullopt},
                    Address{" \n ", std::nullopt}));

TEST(ResearchActionTest, ConnectsAVantryByItsOriginAndKey)
{
    expectCases({
        {"address without a scheme, key trimmed",
         act(ResearchAction::connect(QStringLiteral("Vantry.Example.com"),
                                     QStringLiteral(" \n vk-123 \n"))),
         Change{connection,
                QStringLiteral("PUT"),
                json(R"({"url": "https://vantry.example.com", "apiKey": "vk-123"})"),
                {}}},
        {"plain HTTP",
         act(ResearchAction::connect(QStringLiteral("http://vantry.example.com"),
                                     QStringLiteral("vk"))),
         badAddress},
        {"a bad address before a missing key",
         act(ResearchAction::connect(QStringLiteral("https://vantry.example.com/x"), QString())),
         badAddress},
        {"key of only white space",
         act(ResearchAction::connect(QStringLiteral("vantry.example.com"),
                                     QStringLiteral(" \n\t"))),
         noKey},
    });
}

TEST(ResearchActionTest, SwitchesTestsAndDisconnectsTheConnection)
{
    expectCases({
        {"on", act(ResearchAction::enable(true)),
         Change{connection, QStringLiteral("PATCH"), json(R"({"enabled": true})"), {}}},
        {"off", act(ResearchAction::enable(false)),
         Change{connection, QStringLiteral("PATCH"), json(R"({"enabled": false})"), {}}},
        {"test", act(ResearchAction::test()),
         Change{connection + QStringLiteral("/test"), QStringLiteral("POST"), std::nullopt, {}}},
        {"disconnect", act(ResearchAction::disconnect()),
         Change{connection, QStringLiteral("DELETE"), std::nullopt, {}}},
    });
}

TEST(ResearchActionTest, SetsOnlyKnownOptions)
{
    auto options = [](const char* body) {
        return act(ResearchAction::options(json(body)));
    };
    auto patched = [](const char* body) {
        return Change{connection, QStringLiteral("PATCH"), json(body), {}};
    };
    const char* all = R"({"harness": "pi", "model": "m-1", "concurrency": 6,
                          "windowStart": "22", "windowEnd": "6", "timeZone": "Europe/Bucharest"})";
    expectCases({
        {"every option, sent unchanged", options(all), patched(all)},
        {"one run at once", options(R"({"concurrency": 1})"), patched(R"({"concurrency": 1})")},
        {"a count as text is not checked", options(R"({"concurrency": "9"})"),
         patched(R"({"concurrency": "9"})")},
        {"a fractional count is not checked", options(R"({"concurrency": 7.5})"),
         patched(R"({"concurrency": 7.5})")},
        {"both hours empty", options(R"({"windowStart": "", "windowEnd": ""})"),
         patched(R"({"windowStart": "", "windowEnd": ""})")},
        {"hours are not checked here", options(R"({"windowStart": "noon", "windowEnd": "99"})"),
         patched(R"({"windowStart": "noon", "windowEnd": "99"})")},
        {"no options", options("{}"), badOptions},
        {"an unknown key before a bad count", options(R"({"concurrency": 0, "colour": "red"})"),
         badOptions},
        {"a key in another case", options(R"({"TimeZone": "UTC"})"), badOptions},
        {"no runs at once", options(R"({"concurrency": 0})"), badConcurrency},
        {"seven runs at once", options(R"({"concurrency": 7})"), badConcurrency},
        {"a bad count before one hour", options(R"({"concurrency": -1, "windowStart": "9"})"),
         badConcurrency},
        {"only the start", options(R"({"windowStart": "9"})"), oneHour},
        {"only the end", options(R"({"windowStart": "", "windowEnd": "17"})"), oneHour},
        {"a start that is not text", options(R"({"windowStart": 9, "windowEnd": "17"})"), oneHour},
    });
}

TEST(ResearchActionTest, LinksAVantryProjectBySlug)
{
    auto linked = [](const char* body) {
        return Change{QStringLiteral("/api/research/link"), QStringLiteral("PUT"), json(body), {}};
    };
    auto link = [](const QString& slug, std::optional<QString> project = std::nullopt) {
        return act(ResearchAction::link(slug, std::move(project)));
    };
    const QString longest = QLatin1Char('a') + QString(63, QLatin1Char('-'));
    expectCases({
        {"no project", link(QStringLiteral("ml-notes")),
         linked(R"({"slug": "ml-notes", "projectId": null})")},
        {"a project",
         link(QStringLiteral("0x"), QStringLiteral("4D5E6F7A-8B9C-4D0E-8F1A-2B3C4D5E6F7A")),
         linked(R"({"slug": "0x", "projectId": "4D5E6F7A-8B9C-4D0E-8F1A-2B3C4D5E6F7A"})")},
        {"64 characters", link(longest),
         linked(QJsonDocument(QJsonObject{{QStringLiteral("slug"), longest},
                                          {QStringLiteral("projectId"), QJsonValue::Null}})
                    .toJson()
                    .constData())},
        {"65 characters", link(longest + QLatin1Char('a')), badSlug},
        {"one character", link(QStringLiteral("a")), badSlug},
        {"a capital letter", link(QStringLiteral("ml-Notes")), badSlug},
        {"a leading hyphen", link(QStringLiteral("-notes")), badSlug},
        {"surrounding spaces", link(QStringLiteral(" ml-notes")), badSlug},
        {"a trailing line break", link(QStringLiteral("ml-notes\n")), badSlug},
        {"an underscore", link(QStringLiteral("ml_notes")), badSlug},
        {"a bad slug before a bad project", link(QStringLiteral("A"), QStringLiteral("p")),
         badSlug},
        {"a project that is not a UUID", link(QStringLiteral("ml-notes"), QStringLiteral("p-1")),
         badProject},
        {"an empty project", link(QStringLiteral("ml-notes"), QString()), badProject},
    });
}

TEST(ResearchActionTest, RunActionsNeedTheRunsIdFirst)
{
    for (const ResearchAction& action : {ResearchAction::follow(QString(), QString(), QString()),
                                         ResearchAction::publish({}), ResearchAction::stop()}) {
        expectCases({
            {"no id", act(action, R"({"state": "ended", "outcome": "review"})"), reload},
            {"id that is not a UUID", act(action, R"({"id": "run-1", "state": "ended"})"), reload},
        });
    }
}

TEST(ResearchActionTest, QueuesAFollowUpOnAcceptedResearch)
{
    auto follow = [](const QString& title, const QString& objective, const QString& acceptance,
                     const char* run = acceptedRun) {
        return act(ResearchAction::follow(title, objective, acceptance), run);
    };
    const QString title = QStringLiteral("More data");
    const QString objective = QStringLiteral("Add 2024");
    const QString criterion = QStringLiteral("Has 2024");
    expectCases({
        {"criteria from non-blank lines, without their spaces and tabs",
         follow(QStringLiteral("  More data\n"), QStringLiteral("\nAdd 2024 "),
                QStringLiteral("\n  Has 2024 \n\t\n\tCites sources\t\n   \n")),
         post(runPath + QStringLiteral("/continue"),
              json(R"({"title": "More data", "objective": "Add 2024",
                       "acceptance": ["Has 2024", "Cites sources"]})"))},
        {"200-character title and 8,000-character objective",
         follow(QString(200, QLatin1Char('t')), QString(8000, QLatin1Char('o')), criterion),
         post(runPath + QStringLiteral("/continue"),
              QJsonObject{{QStringLiteral("title"), QString(200, QLatin1Char('t'))},
                          {QStringLiteral("objective"), QString(8000, QLatin1Char('o'))},
                          {QStringLiteral("acceptance"), QJsonArray{criterion}}})},
        {"run under review, before the fields",
         follow(QString(), QString(), QString(),
                R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f", "outcome": "review"})"),
         notAccepted},
        {"run without an outcome",
         follow(title, objective, criterion, R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f"})"),
         notAccepted},
        {"only blank acceptance lines", follow(title, objective, QStringLiteral(" \n\t\n")),
         badFollowUp},
        {"blank title", follow(QStringLiteral(" \n"), objective, criterion), badFollowUp},
        {"blank objective", follow(title, QString(), criterion), badFollowUp},
        {"201-character title", follow(QString(201, QLatin1Char('t')), objective, criterion),
         badFollowUp},
        {"8,001-character objective", follow(title, QString(8001, QLatin1Char('o')), criterion),
         badFollowUp},
    });
}

TEST(ResearchActionTest, PublishesOnceUpToTenDistinctFiles)
{
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QStringLiteral("out/%1.md").arg(i));
    auto publish = [](const QStringList& paths, const char* run = acceptedRun) {
        return act(ResearchAction::publish(paths), run);
    };
    const QStringList one{QStringLiteral(" report.md")};
    expectCases({
        {"ten files", publish(ten),
         post(runPath + QStringLiteral("/publish"),
              QJsonObject{{QStringLiteral("paths"), QJsonArray::fromStringList(ten)}})},
        {"a path is sent unchanged", publish(one),
         post(runPath + QStringLiteral("/publish"), json(R"({"paths": [" report.md"]})"))},
        {"published paths that are not strings count as none",
         publish(one, R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f", "outcome": "accepted",
                          "publishedPaths": [1]})"),
         post(runPath + QStringLiteral("/publish"), json(R"({"paths": [" report.md"]})"))},
        {"eleven files", publish(ten + QStringList{QStringLiteral("more.md")}), badPaths},
        {"no files", publish({}), badPaths},
        {"the same file twice", publish({QStringLiteral("a.md"), QStringLiteral("a.md")}),
         badPaths},
        {"already published, before the paths",
         publish({}, R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f", "outcome": "accepted",
                         "publishedPaths": ["a.md"]})"),
         cannotPublish},
        {"not accepted", publish(one, R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f",
                                          "outcome": "failed"})"),
         cannotPublish},
    });
}

TEST(ResearchActionTest, StopsARunThatHasNotEnded)
{
    const Change stopped{
        runPath + QStringLiteral("/stop"), QStringLiteral("POST"), std::nullopt, {}};
    expectCases({
        {"running", act(ResearchAction::stop(), R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f",
                                                    "state": "running"})"),
         stopped},
        {"ending", act(ResearchAction::stop(), R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f",
                                                   "state": "ending"})"),
         stopped},
        {"no state",
         act(ResearchAction::stop(), R"({"id": "0c1d2e3f-4a5b-4c6d-8e7f-8a9b0c1d2e3f"})"), stopped},
        {"ended", act(ResearchAction::stop(), acceptedRun), ended},
    });
}

TEST(ResearchActionTest, LabelsARunsState)
{
    const std::pair<const char*, const char*> rows[] = {
        {R"({"state": "ended", "outcome": "review"})", "Awaiting review"},
        {R"({"state": "ended", "outcome": "question"})", "Owner question"},
        {R"({"state": "ended", "outcome": "accepted"})", "Accepted"},
        {R"({"state": "ended", "outcome": "failed"})", "Stopped"},
        {R"({"state": "ended", "outcome": "ended"})", "Ended"},
        {R"({"state": "ended", "outcome": "superseded"})", "superseded"},
        {R"({"state": "ended", "outcome": ""})", "Ended"},
        {R"({"state": "ended"})", "Ended"},
        {R"({"state": "ending", "outcome": "accepted"})", "Finishing"},
        {R"({"state": "running", "outcome": "accepted"})", "Running"},
        {R"({"state": "Ended"})", "Running"},
        {R"({})", "Running"},
    };
    for (const auto& [run, label] : rows)
        EXPECT_EQ(ResearchAction::state(record(run)), QString::fromUtf8(label)) << run;
}

} // namespace
