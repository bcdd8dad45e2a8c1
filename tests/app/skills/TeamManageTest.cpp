/*
 * Checks how TeamManage turns the agent and routine lists into the rows and words it shows. The
 * tests register canned replies, build a TeamManage on the fixture's api and chat list, wait for
 * load() and read the results. Replies have to be registered before load() runs, and a later
 * registration for the same path takes over from the earlier one, which the failure test relies
 * on.
 */
#include "app/skills/TeamManage.h"
#include "tests/app/skills/SkillsFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/PinnedZone.h"

namespace TeamManageTestLocal {

// No agent list in these tests holds this id, so a routine owned by it has an owner that cannot be
// looked up.
const QString archivedId = u"7f6e5d4c-3b2a-4190-8f8e-7d6c5b4a3928"_s;

QJsonObject agentObject(const QString& id, const QString& name, const QString& kind,
                        const QString& state)
{
    return {{u"id"_s, id}, {u"name"_s, name}, {u"kind"_s, kind}, {u"state"_s, state}};
}

// An undefined enabled value or an empty next leaves its field out of the object altogether. That
// keeps a missing flag distinct from an explicit false, which is still written.
QJsonObject routineObject(const QString& name, const QString& owner, const QJsonValue& enabled,
                          const QString& next)
{
    QJsonObject fields{{u"name"_s, name}, {u"profileId"_s, owner}, {u"kind"_s, u"once"_s}};
    if (!enabled.isUndefined())
        fields.insert(u"enabled"_s, enabled);
    if (!next.isEmpty())
        fields.insert(u"nextRunAt"_s, next);
    return fields;
}

class TeamManageTest : public SkillsFixture
{
protected:
    void answer(const QJsonArray& agents, const QJsonArray& routines)
    {
        vudi.on("GET", u"/api/agents"_s, FakeReply::json(200, QJsonObject{{u"agents"_s, agents}}));
        vudi.on("GET", u"/api/agent-routines"_s,
                FakeReply::json(200, QJsonObject{{u"routines"_s, routines}}));
    }

    static QStringList names(const QList<TeamManage::Scheduled>& rows)
    {
        QStringList shown;
        for (const TeamManage::Scheduled& row : rows)
            shown.append(row.routine.text(u"name"_s));
        return shown;
    }

    // Fixes the zone that times are shown in. Berlin is one hour ahead of UTC in January, so
    // 08:00Z reads as 9:00 AM on any machine.
    PinnedZone zone{"Europe/Berlin"};
};

// Enabled routines with a next run come first by time, then enabled ones without, then the rest.
// The two runs at 2027-01-20T08:00:00Z tie and keep the server's order. A missing flag sorts with
// the paused rows, and the paused routine's early date does not lift it. The unknown coworker's
// run is the earliest of the enabled ones, so it would lead the list if it were not hidden.
TEST_F(TeamManageTest, OrdersEnabledRoutinesByNextRunAndHidesUnknownCoworkers)
{
    answer({agentObject(tavroId, u"Tavro"_s, u"tavro"_s, u"active"_s),
            agentObject(miraId, u"Mira"_s, u"specialist"_s, u"active"_s)},
           {routineObject(u"paused early"_s, miraId, false, u"2027-01-01T00:00:00Z"_s),
            routineObject(u"on, no next run"_s, miraId, true, {}),
            routineObject(u"on, later"_s, tavroId, true, u"2027-01-20T08:00:00Z"_s),
            routineObject(u"flag missing"_s, miraId, QJsonValue::Undefined, {}),
            routineObject(u"on, sooner"_s, miraId, true, u"2027-01-16T08:00:00.250Z"_s),
            routineObject(u"unknown coworker"_s, archivedId, true, u"2027-01-15T00:00:00Z"_s),
            routineObject(u"on, later too"_s, miraId, true, u"2027-01-20T08:00:00Z"_s)});
    TeamManage manage(api, workspace->chatList());
    // No value means not loaded yet, which differs from a loaded but empty list.
    EXPECT_FALSE(manage.routines().has_value());
    awaitTask(manage.load());

    EXPECT_EQ(names(manage.scheduled()),
              (QStringList{u"on, sooner"_s, u"on, later"_s, u"on, later too"_s,
                           u"on, no next run"_s, u"paused early"_s, u"flag missing"_s}));
    const QList<TeamManage::Scheduled> rows = manage.scheduled();
    EXPECT_EQ(TeamManage::value(rows[0].routine), u"Next Sat 9:00 AM"_s);
    EXPECT_EQ(asRead(TeamManage::caption(rows[1])), u"Tavro \u00b7 once"_s);
    EXPECT_EQ(TeamManage::value(rows[3].routine), u"On"_s);
    EXPECT_EQ(TeamManage::value(rows[4].routine), u"Paused"_s);
    // Text that is no timestamp, or a timestamp without a zone, comes back unchanged instead of
    // being converted on a guess.
    EXPECT_EQ(TeamManage::when(u"next Tuesday"_s), u"next Tuesday"_s);
    EXPECT_EQ(TeamManage::when(u"2027-01-20T08:00:00"_s), u"2027-01-20T08:00:00"_s);
    ASSERT_TRUE(manage.tavro().has_value());
    EXPECT_EQ(manage.tavro()->id(), tavroId);
}

TEST_F(TeamManageTest, FindsTheActiveLeadAgentAndTheArchivedCoworkers)
{
    answer({agentObject(tavroId, u"Tavro"_s, u"tavro"_s, u"archived"_s),
            agentObject(miraId, u"Mira"_s, u"specialist"_s, u"archived"_s)},
           {routineObject(u"orphan"_s, archivedId, true, {})});
    TeamManage manage(api, workspace->chatList());
    awaitTask(manage.load());
    // The lead agent is in the reply, but being archived keeps it out of tavro() and puts it in
    // archived().
    EXPECT_FALSE(manage.tavro().has_value());
    ASSERT_EQ(manage.archived().size(), 2);
    EXPECT_EQ(manage.archived()[1].id(), miraId);
    // Loaded, but nothing of it is shown.
    EXPECT_EQ(manage.routines()->size(), 1);
    EXPECT_TRUE(manage.scheduled().isEmpty());
}

TEST_F(TeamManageTest, AFailedCoworkerReadCancelsTheRoutinesAndChangesNothing)
{
    answer({agentObject(miraId, u"Mira"_s, u"specialist"_s, u"active"_s)},
           {routineObject(u"digest"_s, miraId, true, {})});
    TeamManage manage(api, workspace->chatList());
    awaitTask(manage.load());

    vudi.on("GET", u"/api/agents"_s, FakeReply::error(500, u"Team away."_s, u"down"_s));
    // The held reply keeps the routine read open, so load() can finish only by giving up on it
    // once the agent read fails.
    vudi.on("GET", u"/api/agent-routines"_s,
            FakeReply::json(200, QJsonObject{{u"routines"_s, QJsonArray()}}).held());
    awaitTask(manage.load());
    EXPECT_EQ(manage.activity().problem(), u"Team away."_s);
    EXPECT_EQ(manage.agents().size(), 1);
    EXPECT_EQ(manage.routines()->size(), 1);
    // The late reply carries an empty list. If it were still applied, the count would drop from 1
    // to 0.
    vudi.releaseAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(manage.routines()->size(), 1);

    // Now the agent read succeeds with no agents and only the routine read fails. The old agent
    // stays, so neither list is replaced unless both reads succeed.
    answer({}, {});
    vudi.on("GET", u"/api/agent-routines"_s, FakeReply::error(503, u"Later."_s, u"down"_s));
    awaitTask(manage.load());
    EXPECT_EQ(manage.activity().problem(), u"Later."_s);
    EXPECT_EQ(manage.agents().size(), 1);
}

TEST_F(TeamManageTest, CountsTheComputersOnlineWhenVodaIsOn)
{
    TeamManage manage(api, workspace->chatList());
    EXPECT_FALSE(manage.vodaEnabled());
    PartWrites::setVodaEnabled(*workspace, true);
    // A device without the online field counts towards the total but not as online, giving 1 of 3.
    // The writes come after construction, so the values are read from the workspace on demand.
    PartWrites::setDevices(*workspace,
                           {Record(QJsonObject{{u"online"_s, true}}),
                            Record(QJsonObject{{u"online"_s, false}}), Record(QJsonObject{})});
    EXPECT_TRUE(manage.vodaEnabled());
    EXPECT_EQ(manage.computers(), u"1 of 3 online"_s);
}

} // namespace TeamManageTestLocal
