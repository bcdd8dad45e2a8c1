/*
 * Tests the permissions page on its two levels: PermissionsView loads the computers and their
 * folders, and FolderPermissions handles the projects and grants of one folder. A change goes out
 * through send(), either directly or by way of choose(), and the section then updates its rows or
 * its problem line. The tests compare the request bodies and count loads, because what is reloaded
 * after a success or a refusal is part of the behaviour being checked.
 */
#include "app/computers/PermissionsView.h"
#include "app/computers/FolderPermissions.h"
#include "tests/app/computers/ComputersFixture.h"

namespace PermissionsViewTestLocal {

const QString folderId = u"5a1f2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"_s;
const QString projectId = u"9c8b7a6d-5e4f-4d3c-8b2a-1f0e9d8c7b6a"_s;
const QString folderPath = u"/api/voda/workspaces/"_s + folderId;
const QString projectsPath = folderPath + u"/projects"_s;
const QString policyPath = projectsPath + u"/"_s + projectId;

// Carries no tavroDelegation, so switching off that grant for this folder is refused as already
// off.
Record folderRecord(bool appControl = true)
{
    return Record(QJsonObject{{u"id"_s, folderId},
                              {u"deviceId"_s, u"d1"_s},
                              {u"name"_s, u"app"_s},
                              {u"appControl"_s, appControl}});
}

// Fields in more are added, or replace a default with the same key. Without them the row has
// neither a policy nor a revision, which the tests use to see the defaults.
Record projectRow(const QJsonObject& more = {})
{
    QJsonObject fields{{u"projectId"_s, projectId}, {u"name"_s, u"Site"_s}};
    for (auto it = more.begin(); it != more.end(); ++it)
        fields.insert(it.key(), it.value());
    return Record(fields);
}

class PermissionsViewTest : public ComputersFixture
{
protected:
    // Every test can load the project rows without further setup. This answer never contains a
    // policy, so a policy seen later must have come from somewhere else.
    PermissionsViewTest()
    {
        vudi.on(
            "GET", projectsPath,
            FakeReply::json(200, QJsonObject{{u"projects"_s, QJsonArray{projectRow().fields()}}}));
    }

    // The last argument stands for reloading the whole page; here it only counts its calls and
    // finishes at once.
    std::unique_ptr<FolderPermissions> section(Record folder = folderRecord())
    {
        return std::make_unique<FolderPermissions>(api, workspace->chatList(), std::move(folder),
                                                   u"Studio"_s, [this]() -> QCoro::Task<void> {
                                                       ++pageReloads;
                                                       co_return;
                                                   });
    }

    int pageReloads = 0;
};

TEST_F(PermissionsViewTest, AFailedComputersLoadAbandonsTheFolders)
{
    vudi.on("GET", u"/api/voda/devices"_s, FakeReply::error(500, u"Down."_s, u"down"_s));
    // This answer is held and never released. The load must therefore end on the failed computers
    // request alone; if it waited for both, it would not finish.
    vudi.on("GET", u"/api/voda/workspaces"_s,
            FakeReply::json(200, QJsonObject{{u"workspaces"_s, QJsonArray()}}).held());
    PermissionsView page(api, std::nullopt);
    awaitTask(page.load());
    EXPECT_EQ(page.problem(), u"Down."_s);
    EXPECT_EQ(page.folders(), std::nullopt);
    EXPECT_FALSE(page.loading());
}

TEST_F(PermissionsViewTest, FoldersAreNarrowedToTheOneAskedForAndNamedByTheirComputer)
{
    vudi.on("GET", u"/api/voda/devices"_s,
            FakeReply::json(200, QJsonObject{{u"devices"_s,
                                              QJsonArray{QJsonObject{{u"id"_s, u"d1"_s},
                                                                     {u"name"_s, u"Studio"_s}}}}}));
    vudi.on("GET", u"/api/voda/workspaces"_s,
            FakeReply::json(200, QJsonObject{{u"workspaces"_s,
                                              QJsonArray{folderRecord().fields(),
                                                         QJsonObject{{u"id"_s, u"f2"_s},
                                                                     {u"deviceId"_s, u"d9"_s}}}}}));
    PermissionsView all(api, std::nullopt);
    awaitTask(all.load());
    ASSERT_EQ(all.folders()->size(), 2);
    EXPECT_EQ(all.computer(all.folders()->at(0)), u"Studio"_s);
    // The second folder belongs to d9, which is not among the computers, so the general word takes
    // the place of a name.
    EXPECT_EQ(all.computer(all.folders()->at(1)), u"Computer"_s);

    PermissionsView one(api, u"f2"_s);
    awaitTask(one.load());
    ASSERT_EQ(one.folders()->size(), 1);
    // Ids are compared with case, so F2 does not find f2. The result is an empty list, unlike the
    // missing list left by a failed load.
    PermissionsView none(api, u"F2"_s);
    awaitTask(none.load());
    EXPECT_TRUE(none.folders()->isEmpty());
}

TEST_F(PermissionsViewTest, ChoicesAreSentAtOnceExceptAllowWhichIsAskedFirst)
{
    vudi.on("PUT", policyPath,
            FakeReply::json(
                200, QJsonObject{{u"projects"_s,
                                  QJsonArray{projectRow({{u"policy"_s, u"deny"_s}}).fields()}}}));
    const std::unique_ptr<FolderPermissions> folder = section();
    awaitTask(folder->load());
    // A row without a policy counts as "ask".
    EXPECT_EQ(FolderPermissions::policyOf(folder->projects()->first()), u"ask"_s);

    // "ask" is already in force, so choosing it sends nothing. "allow" only opens a question,
    // which allow() and allowTitle() then report.
    folder->choose(projectRow(), u"ask"_s);
    folder->choose(projectRow(), u"allow"_s);
    // Gives a request that was wrongly queued the chance to go out before the check that there is
    // none.
    settle();
    EXPECT_TRUE(vudi.requestsTo(policyPath).isEmpty());
    ASSERT_TRUE(folder->allow());
    EXPECT_EQ(folder->allowTitle(), u"Allow Site in app?"_s);

    folder->choose(projectRow(), u"deny"_s);
    // The choice runs in the background, so its end is seen by busy() clearing.
    ASSERT_TRUE(waitUntil([&] { return !folder->busy(); }));
    ASSERT_EQ(vudi.requestsTo(policyPath).size(), 1);
    // The revision is sent along with the policy. A row that has none sends 0, while the row with
    // revision 7 below sends 7.
    EXPECT_EQ(vudi.requestsTo(policyPath).first().json(),
              (QJsonObject{{u"policy"_s, u"deny"_s}, {u"expectedRevision"_s, 0}}));
    // The new policy comes from the rows in the PUT answer, as the GET answer has no policy and
    // would still read as "ask".
    EXPECT_EQ(FolderPermissions::policyOf(folder->projects()->first()), u"deny"_s);

    // Calling send() directly skips the question that choose() puts before "allow".
    awaitTask(folder->send(FolderAction::project(projectRow({{u"revision"_s, 7}}), u"allow"_s)));
    EXPECT_EQ(vudi.requestsTo(policyPath).last().json(),
              (QJsonObject{{u"policy"_s, u"allow"_s}, {u"expectedRevision"_s, 7}}));
}

TEST_F(PermissionsViewTest, RefusedAndFailedChangesReloadTheRowsAndKeepTheirMessage)
{
    const std::unique_ptr<FolderPermissions> folder = section();
    // The three rows fail in different places: the first and the last are refused before any
    // request for the change, the middle one by the server's 409.
    const struct
    {
        const char* name;
        FolderAction action;
        QString problem;
    } cases[] = {
        {"a project id that is no UUID",
         FolderAction::project(Record(QJsonObject{{u"projectId"_s, u"p1"_s}}), u"deny"_s),
         u"Choose a project and a choice."_s},
        {"the server refuses", FolderAction::project(projectRow(), u"deny"_s),
         u"The revision moved on."_s},
        {"a grant that is already off", FolderAction::turnOffTavro(),
         u"Tavro is already off here."_s},
    };
    vudi.on("PUT", policyPath, FakeReply::error(409, u"The revision moved on."_s, u"stale"_s));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // All rows share one section and the loads add up, so the count is taken anew each time.
        // Every failed change must add exactly one reload.
        const qsizetype loads = vudi.requestsTo(projectsPath).size();
        awaitTask(folder->send(row.action));
        // The reload succeeds, yet it must not clear the message that explains why the change
        // failed.
        EXPECT_EQ(folder->problem(), row.problem);
        EXPECT_EQ(vudi.requestsTo(projectsPath).size(), loads + 1);
        EXPECT_TRUE(folder->projects());
        EXPECT_FALSE(folder->busy());
    }
    // Only the middle row got as far as the server.
    EXPECT_EQ(vudi.requestsTo(policyPath).size(), 1);
    // A failure reloads the project rows but not the page around them, whereas the successful
    // change in the next test reloads the page once.
    EXPECT_EQ(pageReloads, 0);
}

TEST_F(PermissionsViewTest, TurningAGrantOffRefreshesTheListsThenReloadsThePage)
{
    vudi.on("PATCH", folderPath, FakeReply::json(200, QJsonObject{}));
    const std::unique_ptr<FolderPermissions> folder = section();
    folder->askTurnOff(FolderAction::turnOffAppControl());
    EXPECT_EQ(folder->turnOffTitle(), u"Turn off app control for app?"_s);
    // As with the other actions, asking and sending are separate steps, and the action is handed
    // over again here.
    awaitTask(folder->send(FolderAction::turnOffAppControl()));
    ASSERT_EQ(vudi.requestsTo(folderPath).size(), 1);
    // Only the grant being switched off is in the body, so the request says nothing about the
    // other one.
    EXPECT_EQ(vudi.requestsTo(folderPath).first().json(), (QJsonObject{{u"appControl"_s, false}}));
    EXPECT_FALSE(vudi.requestsTo(u"/api/chats"_s).isEmpty());
    EXPECT_EQ(pageReloads, 1);
    EXPECT_EQ(folder->problem(), std::nullopt);
    EXPECT_FALSE(folder->busy());
}

} // namespace PermissionsViewTestLocal
