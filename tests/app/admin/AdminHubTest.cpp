/*
 * Checks the order of the hub's rows, and that losing the administrator role while a page is open
 * closes both the page and the hub and leaves the tools list without its administration entry.
 */
#include "tests/app/admin/AdminWindow.h"

namespace AdminHubTestLocal {

class AdminHubTest : public AdminWindow
{};

TEST_F(AdminHubTest, TenRowsInOrderAndLosingTheRoleClosesThePageAndTheHub)
{
    AdminViewWidget* hub = openHub();
    ASSERT_TRUE(hub);
    QStringList rows;
    // Buttons without the "admin- " prefix are passed over. The comparison below is exact, so an
    // added, missing or moved row fails.
    for (const QPushButton* row : hub->findChildren<QPushButton*>())
        if (row->objectName().startsWith(u"admin-"_s))
            rows.append(row->objectName());
    EXPECT_EQ(rows,
              (QStringList{u"admin-Users"_s, u"admin-Premium models"_s, u"admin-Verified models"_s,
                           u"admin-API"_s, u"admin-Sandboxes and nodes"_s, u"admin-Errors"_s,
                           u"admin-System"_s, u"admin-Rollouts"_s, u"admin-Server Vantry"_s,
                           u"admin-Usage"_s}));
    saveScreenshot(*window->sheetHost(), u"admin-hub"_s);

    hub->findChild<QPushButton*>(u"admin-Errors"_s)->click();
    // Two levels: the hub itself and the Errors page on top.
    EXPECT_EQ(hub->stack().depth(), 2);
    workspace->setAccount(workspace->account().merging({{u"isAdmin"_s, false}}));
    ASSERT_TRUE(waitUntil([&] {
        return !window->findChild<AdminViewWidget*>() && tools() &&
               tools()->current()->findChild<QPushButton*>(u"tools-done"_s);
    }));
    EXPECT_FALSE(tools()->findChild<QPushButton*>(u"tools-admin"_s));
}

} // namespace AdminHubTestLocal
