/*
 * Checks AdminPage, which loads a read into data(), sends actions and reports through its
 * ScreenActivity. A send is followed by a reload, so two requests can each fail, and the tests
 * settle which message is shown and which data stays. They also check what a 403 does to the
 * account and which of two overlapping loads owns the page. The server's answers are registered
 * first, then load() or send() is awaited.
 */
#include "app/admin/AdminPage.h"
#include "client/actions/AdminRead.h"
#include "tests/app/admin/AdminFixture.h"

namespace AdminPageTestLocal {

const QString info = u"/api/admin/info"_s;
const QString limits = u"/api/admin/server-limits"_s;

class AdminPageTest : public AdminFixture
{
protected:
    ScreenActivity& activity() { return page.activity(); }
    std::optional<QString> problem() { return activity().problem(); }
    std::optional<QString> done() { return activity().done(); }

    // With keeping true, a problem already on the page stays, whatever the load brings. With
    // false, the load starts clean.
    void load(bool keeping) { awaitTask(page.load(AdminRead::info(), keeping)); }

    void send(const AdminAction& action)
    {
        awaitTask(page.send(action, AdminRead::info(), u"Saved"_s));
    }

    // Replaces the answer given before, so a test can call this between two loads.
    void answerInfo(const FakeReply& reply) { vudi.on("GET", info, reply); }

    AdminPage page{api, request.account};
};

TEST_F(AdminPageTest, AFreshLoadClearsTheOldProblemAndAKeepingOneDoesNot)
{
    answerInfo(FakeReply::json(200, QJsonObject{{u"sandboxImage"_s, u"first"_s}}));
    load(false);
    EXPECT_EQ(page.data().text(u"sandboxImage"_s), u"first"_s);

    answerInfo(FakeReply::error(500, u"The server is down."_s, {}));
    load(false);
    EXPECT_EQ(problem(), u"The server is down."_s);
    // A failed load leaves the data of the last good one in place.
    EXPECT_EQ(page.data().text(u"sandboxImage"_s), u"first"_s);

    answerInfo(FakeReply::error(500, u"Still down."_s, {}));
    load(true);
    // The second failure does not push out the first one's message.
    EXPECT_EQ(problem(), u"The server is down."_s);

    answerInfo(FakeReply::json(200, QJsonObject{{u"sandboxImage"_s, u"second"_s}}));
    load(true);
    // Even a successful keeping load leaves the problem standing, while the data below is already
    // the new one.
    EXPECT_EQ(problem(), u"The server is down."_s);
    EXPECT_EQ(page.data().text(u"sandboxImage"_s), u"second"_s);
    load(false);
    EXPECT_EQ(problem(), std::nullopt);
    EXPECT_FALSE(activity().busy());
}

TEST_F(AdminPageTest, WhatASendShowsAboveTheReloadedPage)
{
    // A problem of the write wins over one of the reload: after 409 and then 500, "Changed
    // elsewhere." stays. After a good write the reload's problem does appear, next to "Saved".
    const struct
    {
        const char* name;
        AdminAction action;
        FakeReply write;
        FakeReply reload;
        QStringList written;
        std::optional<QString> done;
        std::optional<QString> problem;
        // The data after the send: "new" if the reload succeeded, "old" if it failed.
        QString image;
    } cases[] = {
        {"saved",
         AdminAction::sandboxLimit(4),
         FakeReply::json(200, QJsonObject{}),
         FakeReply::json(200, QJsonObject{{u"sandboxImage"_s, u"new"_s}}),
         {u"PATCH "_s + limits},
         u"Saved"_s,
         std::nullopt,
         u"new"_s},
        {"refused here: nothing sent, still reloaded",
         AdminAction::sandboxLimit(51),
         FakeReply::json(200, QJsonObject{}),
         FakeReply::json(200, QJsonObject{{u"sandboxImage"_s, u"new"_s}}),
         {},
         std::nullopt,
         u"Enter 1 to 50."_s,
         u"new"_s},
        {"saved, the reload fails",
         AdminAction::sandboxLimit(4),
         FakeReply::json(200, QJsonObject{}),
         FakeReply::error(500, u"Reload failed."_s, {}),
         {u"PATCH "_s + limits},
         u"Saved"_s,
         u"Reload failed."_s,
         u"old"_s},
        {"refused by the server, the reload fails too",
         AdminAction::sandboxLimit(4),
         FakeReply::error(409, u"Changed elsewhere."_s, {}),
         FakeReply::error(500, u"Reload failed."_s, {}),
         {u"PATCH "_s + limits},
         std::nullopt,
         u"Changed elsewhere."_s,
         u"old"_s},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const qsizetype from = received();
        // A known starting value, so that kept data can be told from reloaded data.
        page.setData(Record(QJsonObject{{u"sandboxImage"_s, u"old"_s}}));
        vudi.on("PATCH", limits, entry.write);
        answerInfo(entry.reload);
        send(entry.action);
        EXPECT_EQ(writes(from), entry.written);
        // One reload in each case, even when the limit of 51 was refused without a write.
        EXPECT_EQ(reads(info, from), 1);
        EXPECT_EQ(done(), entry.done);
        EXPECT_EQ(problem(), entry.problem);
        EXPECT_EQ(page.data().text(u"sandboxImage"_s), entry.image);
        EXPECT_FALSE(activity().busy());
        // Neither 409 nor 500 costs the role; that takes a 403, as in the next test.
        EXPECT_TRUE(isAdmin());
    }
}

TEST_F(AdminPageTest, ARefusalWithForbiddenTakesTheAdministratorRoleAway)
{
    // Adds a second field to the account, to show below that the refusal does not wipe the rest.
    workspace->setAccount(workspace->account().merging({{u"name"_s, u"Ada"_s}}));
    vudi.on("PATCH", limits, refused());
    answerInfo(refused());
    send(AdminAction::sandboxLimit(4));
    EXPECT_EQ(problem(), u"Administrators only."_s);
    EXPECT_FALSE(isAdmin());
    // Only the flag changed.
    EXPECT_EQ(workspace->account().text(u"name"_s), u"Ada"_s);
}

TEST_F(AdminPageTest, ALoadReplacedByANewerOneLeavesThePageToTheNewer)
{
    int seen = 0;
    // The answers are numbered by arrival and all held, so the older load would get "1" and the
    // newer "2", and neither gets anything before the release.
    vudi.on("GET", info, [&](const FakeRequest&) {
        ++seen;
        return FakeReply::json(200, QJsonObject{{u"sandboxImage"_s, QString::number(seen)}}).held();
    });
    auto older = page.load(AdminRead::info(), false);
    // Makes sure that the older request is number one before the newer load starts.
    ASSERT_TRUE(vudi.waitForRequests(1));
    auto newer = page.load(AdminRead::info(), false);
    // Nothing has been released yet, so the older load can finish here just because the newer one
    // replaced it.
    awaitTask(std::move(older));
    ASSERT_TRUE(vudi.waitForRequests(2));
    // The older load has ended but must not clear the busy state, which now belongs to the newer
    // one.
    EXPECT_TRUE(activity().busy());
    EXPECT_EQ(problem(), std::nullopt);
    EXPECT_TRUE(page.data().isEmpty());
    vudi.release(info);
    awaitTask(std::move(newer));
    EXPECT_EQ(page.data().text(u"sandboxImage"_s), u"2"_s);
    EXPECT_FALSE(activity().busy());
    EXPECT_EQ(problem(), std::nullopt);
}

} // namespace AdminPageTestLocal
