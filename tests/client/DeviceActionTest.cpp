/*
 * Checks the requests that renaming, stopping and removing a computer turn into, and the refusals
 * for a bad id or name. Each case is a callable from act() that expectCases runs and compares with
 * a Change or Refusal.
 */
#include "client/actions/DeviceAction.h"
#include "tests/client/ChangeMatchers.h"

#include <gtest/gtest.h>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace DeviceActionTestLocal {

namespace {

// Holds the same UUID as the computer record below, so the two must change together.
const QString devicePath = QStringLiteral("/api/voda/devices/1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d");
const char* const computer = R"({"id": "1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"})";

const Refusal unavailable{QStringLiteral("Computer unavailable.")};
const Refusal badName{QStringLiteral("Enter a name up to 100 characters.")};

// Defers change() until the case runs; the captures are copies because the parameters end with
// this call.
auto act(DeviceAction action, const char* target = computer)
{
    return [=] {
        return action.change(record(target));
    };
}

Change renamed(const QString& name)
{
    return Change{
        devicePath, QStringLiteral("PATCH"), QJsonObject{{QStringLiteral("name"), name}}, {}};
}

TEST(DeviceActionTest, EveryActionNeedsTheComputersId)
{
    for (const DeviceAction& action : {DeviceAction::rename(QStringLiteral("Laptop")),
                                       DeviceAction::stopAll(), DeviceAction::remove()}) {
        expectCases({
            {"no id", act(action, "{}"), unavailable},
            {"id that is not a UUID", act(action, R"({"id": "mac-1"})"), unavailable},
            {"id as a number", act(action, R"({"id": 7})"), unavailable},
        });
    }
}

TEST(DeviceActionTest, BuildsTheRequestOfEachAction)
{
    const QString accent = QStringLiteral("e\u0301");
    // Names are trimmed first, then measured in characters: 50 accented letters plus 50 plain ones
    // make 100, though they take 150 UTF-16 units. The 101st character is refused. An empty JSON
    // object and no body at all are different requests, hence QJsonObject{} for stop-all and
    // nullopt for remove.
    expectCases({
        {"rename, trimmed", act(DeviceAction::rename(QStringLiteral(" \n Studio Mac\t"))),
         renamed(QStringLiteral("Studio Mac"))},
        {"100 characters, some of two code points",
         act(DeviceAction::rename(accent.repeated(50) + QString(50, QLatin1Char('x')))),
         renamed(accent.repeated(50) + QString(50, QLatin1Char('x')))},
        {"101 characters", act(DeviceAction::rename(QString(101, QLatin1Char('x')))), badName},
        {"only spaces", act(DeviceAction::rename(QStringLiteral("   "))), badName},
        {"stop all sends an empty object", act(DeviceAction::stopAll()),
         post(devicePath + QStringLiteral("/stop-all"), QJsonObject{})},
        {"remove sends no body", act(DeviceAction::remove()),
         Change{devicePath, QStringLiteral("DELETE"), std::nullopt, {}}},
    });
}

} // namespace

} // namespace DeviceActionTestLocal
