/*
 * Checks the gate in front of the administration screens. AdminOnly follows the workspace's
 * account: openChanged reports a change of the gate, and dismiss follows when an open gate shuts.
 * AdminOnlyWidget shows a refusal while the gate is shut, makes its screen through a callback once
 * it opens and calls another when the role goes. The tests change the account directly, or let the
 * widget read it from the server.
 */
#include "app/admin/AdminOnly.h"
#include "app/admin/AdminOnlyWidget.h"
#include "tests/app/admin/AdminFixture.h"

#include <QLabel>

namespace AdminOnlyTestLocal {

class AdminOnlyTest : public AdminFixture
{
protected:
    // Replaces the whole account, so a field left out is gone and does not keep its old value.
    void setAccount(const QJsonObject& fields) { workspace->setAccount(Record(fields)); }
};

TEST_F(AdminOnlyTest, OnlyATrueFlagOpensTheGate)
{
    // The flag must be a JSON boolean: the text "true" leaves the gate shut, and so does a missing
    // flag.
    const struct
    {
        const char* name;
        QJsonObject account;
        bool open;
    } cases[] = {
        {"administrator", {{u"id"_s, meId}, {u"isAdmin"_s, true}}, true},
        {"not an administrator", {{u"id"_s, meId}, {u"isAdmin"_s, false}}, false},
        {"no flag", {{u"id"_s, meId}}, false},
        {"flag as text", {{u"id"_s, meId}, {u"isAdmin"_s, u"true"_s}}, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        setAccount(entry.account);
        const AdminOnly gate(request.account);
        EXPECT_EQ(gate.open(), entry.open);
    }
}

TEST_F(AdminOnlyTest, OnlyAChangeToFalseWhileShownDismisses)
{
    setAccount({{u"id"_s, meId}});
    AdminOnly gate(request.account);
    int dismissed = 0;
    int changed = 0;
    QObject::connect(&gate, &AdminOnly::dismiss, [&] { ++dismissed; });
    QObject::connect(&gate, &AdminOnly::openChanged, [&] { ++changed; });
    // Shown while false: it stays.
    setAccount({{u"id"_s, meId}, {u"name"_s, u"Renamed"_s}});
    EXPECT_EQ(dismissed, 0);
    setAccount({{u"id"_s, meId}, {u"isAdmin"_s, true}});
    EXPECT_TRUE(gate.open());
    EXPECT_EQ(dismissed, 0);
    setAccount({{u"id"_s, meId}, {u"isAdmin"_s, true}, {u"name"_s, u"Again"_s}});
    // Still one: the new name changed the account but not the gate.
    EXPECT_EQ(changed, 1);
    setAccount({{u"id"_s, meId}, {u"isAdmin"_s, false}});
    EXPECT_FALSE(gate.open());
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(AdminOnlyTest, TheScreenIsMadeOnlyWhileOpenAndClosesWhenTheRoleGoes)
{
    setAccount({{u"id"_s, meId}});
    // Coming into view makes the widget read the account. The answer is held until the end so that
    // it cannot interfere with the accounts set here.
    vudi.on("GET", u"/api/auth/me"_s, FakeReply::json(200, QJsonObject{}).held());
    int made = 0;
    int dismissed = 0;
    AdminOnlyWidget gate(
        request.account,
        [&] {
            ++made;
            auto* screen = new QLabel(u"Screen"_s);
            screen->setObjectName(u"gated"_s);
            return screen;
        },
        [&] { ++dismissed; });
    gate.resize(320, 120);
    gate.show();
    // Showing the widget is not enough to make the screen; the role has to be there.
    EXPECT_EQ(made, 0);
    auto* refusal = gate.findChild<QLabel*>(u"admin-only"_s);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text(), u"Only administrators can open this."_s);
    saveScreenshot(gate, u"admin-only"_s);

    setAccount({{u"id"_s, meId}, {u"isAdmin"_s, true}});
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(gate.findChild<QLabel*>(u"gated"_s));
    setAccount({{u"id"_s, meId}, {u"isAdmin"_s, false}});
    // The dismissal does not run inside setAccount() but later, from the event loop, hence the
    // wait that follows.
    EXPECT_EQ(dismissed, 0);
    ASSERT_TRUE(waitUntil([&] { return dismissed == 1; }));
    EXPECT_FALSE(gate.content());
    vudi.releaseAll();
}

TEST_F(AdminOnlyTest, ComingIntoViewReadsTheAccountAndShowsTheScreenOnceGranted)
{
    setAccount({{u"id"_s, meId}});
    // The account starts without the flag and the test never sets it, so the grant can come from
    // this answer alone.
    vudi.on("GET", u"/api/auth/me"_s,
            FakeReply::json(
                200, QJsonObject{{u"user"_s, QJsonObject{{u"id"_s, meId}, {u"isAdmin"_s, true}}}}));
    AdminOnlyWidget gate(
        request.account, [] { return new QLabel(u"Screen"_s); }, [] {});
    gate.show();
    ASSERT_TRUE(waitUntil([&] { return gate.content() != nullptr; }));
    // The answer went into the workspace's account, not just into this gate.
    EXPECT_TRUE(isAdmin());
}

} // namespace AdminOnlyTestLocal
