/*
 * Opens the administration's web page from the hub and takes the administrator role away while it
 * is shown, after which both the hub and the web sheet must go.
 */
#include "tests/app/admin/AdminWindow.h"

#include <QPointer>
#include <QToolButton>

namespace AdminGateWebTestLocal {

// The administration's "Open on web" page, which loads the web engine.
class AdminGateWebTest : public AdminWindow
{};

TEST_F(AdminGateWebTest, TheHubsWebPageClosesWhenTheAccountLosesTheRole)
{
    AdminViewWidget* hub = openHub();
    ASSERT_TRUE(hub);
    SheetHost* tools = window->sheetHost();
    auto* web = tools->findChild<QToolButton*>(u"open-on-web"_s);
    ASSERT_TRUE(web);
    web->click();
    // QPointer becomes null when its sheet is deleted, so the last wait can accept a deleted sheet
    // or a hidden one without reading a dangling pointer.
    QPointer<SheetHost> page;
    ASSERT_TRUE(waitUntil([&] {
        for (SheetHost* sheet : tools->findChildren<SheetHost*>())
            if (sheet->isVisible())
                page = sheet;
        return !page.isNull();
    }));

    workspace->setAccount(workspace->account().merging({{u"isAdmin"_s, false}}));
    ASSERT_TRUE(waitUntil([&] { return !window->findChild<AdminViewWidget*>(); }));
    EXPECT_TRUE(waitUntil([&] { return !page || !page->isVisible(); }));
}

} // namespace AdminGateWebTestLocal
