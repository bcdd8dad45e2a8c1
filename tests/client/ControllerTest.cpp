/*
 * Checks the two questions a Controller answers: whether it can drive a given computer, and
 * whether a record names it as the owner. Both depend on exact, case-sensitive comparison of the
 * stored texts.
 */
#include "client/conversation/Controller.h"
#include "tests/client/JsonFixture.h"

#include <gmock/gmock.h>

namespace {

struct SupportCase
{
    QString kind;
    // No value stands for having no device record at all, which is a different case from the empty
    // record "{}".
    std::optional<const char*> device;
    bool supported;
};

TEST(Controller, SupportsOnlyDrivingKindsOnComputersThatAllowIt)
{
    // Support needs both a kind of macos or ios and a device whose appleControl is true. The
    // number 1 counts as true, but 2 and the text "true" do not, and a missing field means no.
    const SupportCase cases[] = {
        {QStringLiteral("macos"), R"({"id":"d","appleControl":true})", true},
        {QStringLiteral("ios"), R"({"appleControl":true})", true},
        {QStringLiteral("macos"), R"({"appleControl":1})", true},
        {QStringLiteral("macos"), R"({"appleControl":false})", false},
        {QStringLiteral("macos"), R"({"appleControl":"true"})", false},
        {QStringLiteral("macos"), R"({"appleControl":2})", false},
        {QStringLiteral("macos"), R"({"id":"d"})", false},
        {QStringLiteral("macos"), R"({})", false},
        {QStringLiteral("macos"), std::nullopt, false},
        {QStringLiteral("linux"), R"({"appleControl":true})", false},
        {QStringLiteral("MACOS"), R"({"appleControl":true})", false},
        {QString(), R"({"appleControl":true})", false},
    };
    for (const SupportCase& row : cases) {
        const Controller controller{row.kind, QStringLiteral("C")};
        const std::optional<Record> device =
            row.device ? std::optional(jsonRecord(*row.device)) : std::nullopt;
        EXPECT_EQ(controller.supports(device), row.supported)
            << row.kind.toStdString() << ' ' << row.device.value_or("none");
    }
}

TEST(Controller, OwnsRecordsWithTheSameKindAndId)
{
    // application() supplies the kind macos, so the caller gives the id alone. Each mismatch below
    // changes one part: another kind with the same id, then the same kind with the id in lower
    // case. Neither is owned, and nor is an empty record.
    const Controller controller = Controller::application(QStringLiteral("ABC"));
    EXPECT_EQ(controller.kind, QStringLiteral("macos"));
    EXPECT_TRUE(controller.owns(jsonRecord(R"({"kind":"macos","id":"ABC"})")));
    EXPECT_FALSE(controller.owns(jsonRecord(R"({"kind":"ios","id":"ABC"})")));
    EXPECT_FALSE(controller.owns(jsonRecord(R"({"kind":"macos","id":"abc"})")));
    EXPECT_FALSE(controller.owns(jsonRecord(R"({})")));
    EXPECT_EQ(controller.fields(), (QJsonObject{{QStringLiteral("kind"), QStringLiteral("macos")},
                                                {QStringLiteral("id"), QStringLiteral("ABC")}}));
}

} // namespace
