/*
 * Feeds sequences of network reports into a Link and checks what it then says about itself:
 * whether it is online, the path it uses, a generation number and a label. The table replays its
 * steps through update() on a fresh Link and looks only at the end state, so an intermediate state
 * needs a shorter row of its own. The last test reaches the same update() through a signal.
 */
#include "client/stores/Link.h"
#include "tests/support/FakeNetworkPath.h"

#include <gmock/gmock.h>

namespace {

struct Step
{
    bool satisfied;
    QStringList interfaces;
};

struct PathCase
{
    const char* name;
    QList<Step> steps;
    bool online;
    // Unset means that no update has arrived yet; an empty string means that one arrived but gave
    // no usable interface. The rows "fresh" and "offline first" differ in this.
    std::optional<QString> path;
    qint64 generation;
};

class LinkUpdates : public testing::TestWithParam<PathCase>
{};

TEST_P(LinkUpdates, CountOnlyChangesOfTheInterfacesInUse)
{
    const PathCase& row = GetParam();
    Link link;
    for (const Step& step : row.steps)
        link.update(step.satisfied, step.interfaces);
    EXPECT_EQ(link.online(), row.online) << row.name;
    EXPECT_EQ(link.path(), row.path) << row.name;
    EXPECT_EQ(link.generation(), row.generation) << row.name;
}

const QString wifi = QStringLiteral("wifi");
const QString wired = QStringLiteral("wiredEthernet");
const QString other = QStringLiteral("other");

// Going offline adds nothing, but coming back does, even on the same path: wifi, offline, wifi
// ends at 1. In the last row wifi gives 0, wired 1, the two offline reports nothing, and wired
// again 2. Names are joined in sorted order, so a reordered list is no change.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkUpdates,
    testing::Values(
        PathCase{"fresh", {}, true, std::nullopt, 0},
        PathCase{"first update", {{true, {wifi}}}, true, wifi, 0},
        PathCase{"same path twice", {{true, {wifi}}, {true, {wifi}}}, true, wifi, 0},
        PathCase{"second interface",
                 {{true, {wifi}}, {true, {wired, wifi}}},
                 true,
                 QStringLiteral("wifi+wiredEthernet"),
                 1},
        PathCase{"order does not matter",
                 {{true, {wired, wifi}}, {true, {wifi, wired}}},
                 true,
                 QStringLiteral("wifi+wiredEthernet"),
                 0},
        PathCase{"offline and back", {{true, {wifi}}, {false, {}}, {true, {wifi}}}, true, wifi, 1},
        PathCase{"offline counts nothing", {{true, {wifi}}, {false, {wifi}}}, false, QString(), 0},
        PathCase{"offline first", {{false, {}}}, false, QString(), 0},
        PathCase{"offline first then online", {{false, {}}, {true, {wifi}}}, true, wifi, 1},
        PathCase{"no known interface", {{true, {}}}, true, QString(), 0},
        PathCase{"no known interface then other", {{true, {}}, {true, {other}}}, true, other, 1},
        PathCase{"every change counts",
                 {{true, {wifi}}, {true, {wired}}, {false, {}}, {false, {}}, {true, {wired}}},
                 true,
                 wired,
                 2}));

TEST(LinkLabel, SaysOfflineBeforeReconnecting)
{
    Link link;
    EXPECT_EQ(link.label(true), std::nullopt);
    EXPECT_EQ(link.label(false), QStringLiteral("Reconnecting\u2026"));

    // Once offline is reported, the label no longer depends on the argument.
    link.update(false, {});
    EXPECT_EQ(link.label(true), QStringLiteral("Offline"));
    EXPECT_EQ(link.label(false), QStringLiteral("Offline"));
}

TEST(LinkEquality, ComparesEveryField)
{
    Link a;
    Link b;
    EXPECT_EQ(a, b);
    a.update(true, {wifi});
    EXPECT_NE(a, b);
    b.update(true, {wifi});
    EXPECT_EQ(a, b);
    // a has moved from wifi to wired and stands at generation 1, while c began on wired at 0, so
    // only the generation tells them apart.
    a.update(true, {wired});
    Link c;
    c.update(true, {wired});
    EXPECT_EQ(a.path(), c.path());
    EXPECT_NE(a, c) << "generation differs";
}

TEST(LinkFromPath, FollowsEveryReportedPath)
{
    FakeNetworkPath monitor;
    Link link;
    QObject::connect(
        &monitor, &NetworkPath::updated,
        [&](bool satisfied, const QStringList& names) { link.update(satisfied, names); });
    // Connected before the start, so that no report can slip past the lambda.
    monitor.start();
    ASSERT_TRUE(monitor.started());
    monitor.send(true, {wifi});
    monitor.send(false, {});
    monitor.send(true, {wifi, other});
    EXPECT_TRUE(link.online());
    EXPECT_EQ(link.path(), QStringLiteral("other+wifi"));
    EXPECT_EQ(link.generation(), 1);
}

} // namespace
