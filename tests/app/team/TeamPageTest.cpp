/*
 * Checks which server pages the application shows with its own screens and which are left to the
 * web. The first test asks TeamPage::isNative() about a table of pages, with no workspace. The
 * others build a real page sheet with the team screens registered and look inside it by object
 * name for the screen that was chosen, its web link and, for the inbox, its updates flag.
 */
#include "app/team/TeamPage.h"
#include "app/tasks/InboxView.h"
#include "app/tasks/InboxViewWidget.h"
#include "app/team/TeamScreens.h"
#include "app/web/PageSheetWidget.h"
#include "app/web/WebFallback.h"
#include "app/web/WebFallbackWidget.h"
#include "tests/app/team/TeamFixture.h"

#include <QLabel>

namespace TeamPageTestLocal {

using Kind = ServerPage::Kind;

TEST(TeamPageRuleTest, OnlyAgentProfileAccessAndTaskOfThePagesWithDataAreNative)
{
    const std::vector<std::pair<ServerPage, bool>> pages{
        {ServerPage(Kind::Agent, u"a"_s), true},
        {ServerPage(Kind::Profile, u"a"_s), true},
        {ServerPage(Kind::Access, u"a"_s), true},
        {ServerPage(Kind::Task, u"t"_s), true},
        {ServerPage(Kind::Chat, u"c"_s), false},
        {ServerPage(Kind::VodaChat, u"c"_s), false},
        {ServerPage(Kind::Project, u"p"_s), false},
        {ServerPage(Kind::Board, u"p"_s), false},
        {ServerPage(Kind::Continuous, u"r"_s), false},
        {ServerPage(Kind::Coordinator, u"p"_s), false},
        {ServerPage::group(u"p"_s, u"r"_s), false},
        {ServerPage(Kind::Coworker), true},
        {ServerPage(Kind::Manage), true},
        {ServerPage(Kind::Skills), true},
        {ServerPage(Kind::Updates), true},
        {ServerPage(Kind::Schedules), true},
        {ServerPage(Kind::Voda), true},
        {ServerPage(Kind::Permissions), true},
        {ServerPage(Kind::Inbox), true},
        {ServerPage(Kind::Attention), true},
        {ServerPage(Kind::Admin), false},
        {ServerPage(Kind::Research), false},
        {ServerPage(Kind::Projects), false},
        {ServerPage(Kind::Files), false},
    };
    for (const auto& [page, native] : pages) {
        // Many rows carry no id, so the kind number is what tells them apart in a failure message.
        SCOPED_TRACE(page.ids().join(u'/').toStdString() + " kind " +
                     std::to_string(static_cast<int>(page.kind())));
        EXPECT_EQ(TeamPage::isNative(page), native);
    }
}

class TeamPageTest : public TeamFixture
{
protected:
    // Must come before a test opens a sheet, because the sheet is handed this registry.
    TeamPageTest() { registerTeamScreens(registry); }

    // The routed screen inside a page sheet, as the application opens the page.
    std::unique_ptr<PageSheetWidget> open(const ServerPage& page)
    {
        return std::make_unique<PageSheetWidget>(
            *workspace, registry, page,
            [this](std::optional<Record> chat) { finished.append(chat); });
    }
};

// Which screen each native page opens, each under "Open on web" for the page itself.
TEST_F(TeamPageTest, EachNativePageOpensItsScreenUnderItsOwnOpenOnWeb)
{
    // Three pages share the inbox and two share the computer settings, so the screen name alone
    // cannot tell them apart; the page behind the web link does.
    const std::vector<std::pair<ServerPage, QString>> routes{
        {ServerPage(Kind::Task, teamTaskId), u"task-page"_s},
        {ServerPage(Kind::Agent, specialistId), u"agent-tasks"_s},
        {ServerPage(Kind::Inbox), u"inbox"_s},
        {ServerPage(Kind::Attention), u"inbox"_s},
        {ServerPage(Kind::Updates), u"inbox"_s},
        {ServerPage(Kind::Schedules), u"automations-sheet"_s},
        {ServerPage(Kind::Voda), u"computer-settings"_s},
        {ServerPage(Kind::Permissions), u"computer-settings"_s},
    };
    for (const auto& [page, screen] : routes) {
        SCOPED_TRACE(screen.toStdString());
        // The sheet is neither shown nor given time to load: the screen and its link must exist
        // once it is built. It is destroyed at the end of each pass, so the next search starts in
        // a new one.
        const auto sheet = open(page);
        QWidget* routed = sheet->findChild<QWidget*>(u"team-page"_s);
        ASSERT_TRUE(routed);
        // Searched beneath the routed page, so the same name elsewhere in the sheet does not
        // count.
        EXPECT_TRUE(routed->findChild<QWidget*>(screen));
        auto* web = routed->findChild<WebFallbackWidget*>(u"open-on-web"_s);
        ASSERT_TRUE(web);
        EXPECT_EQ(web->fallback().page(), page);
    }
}

TEST_F(TeamPageTest, OnlyTheUpdatesPageOpensTheUpdatesInbox)
{
    // All three pages give the same widget; updates() is what separates them, and it must be false
    // for Inbox and Attention.
    for (const auto& [page, updates] :
         std::vector<std::pair<ServerPage, bool>>{{ServerPage(Kind::Inbox), false},
                                                  {ServerPage(Kind::Attention), false},
                                                  {ServerPage(Kind::Updates), true}}) {
        const auto sheet = open(page);
        auto* inbox = sheet->findChild<InboxViewWidget*>(u"inbox"_s);
        ASSERT_TRUE(inbox);
        EXPECT_EQ(inbox->view().updates(), updates);
    }
}

} // namespace TeamPageTestLocal
