/*
 * Builds one page of each listed kind and opens it in a page sheet, to prove that the registered
 * screens cover it. The registry is filled once per test by the fixture, before any sheet looks a
 * screen up in it.
 */
#include "app/kit/HasNativeScreen.h"
#include "app/kit/ScreenRegistry.h"
#include "app/shell/ScreenAreas.h"
#include "app/web/PageSheetWidget.h"
#include "tests/app/WorkspaceFixture.h"

#include <QLabel>

namespace PageRoutesTestLocal {

using Kind = ServerPage::Kind;

// One id serves wherever a page needs one, and twice for the group page; these tests look at the
// kind, not at what the id refers to.
const QString id = QStringLiteral("0b0f5c3e-6a3c-4d57-9a59-1f1ad2d1e0a1");

// Every page a server link may name, one of each kind.
QList<ServerPage> everyKind()
{
    QList<ServerPage> pages;
    // The kinds are listed by hand, so a new one is tested only once it is added here or to the
    // list below. These take no id.
    for (const Kind kind :
         {Kind::Coworker, Kind::Manage, Kind::Skills, Kind::Inbox, Kind::Attention, Kind::Updates,
          Kind::Admin, Kind::Research, Kind::Schedules, Kind::Projects, Kind::Files, Kind::Voda,
          Kind::Permissions})
        pages.append(ServerPage(kind));
    for (const Kind kind :
         {Kind::Agent, Kind::Profile, Kind::Access, Kind::Task, Kind::Chat, Kind::VodaChat,
          Kind::Project, Kind::Board, Kind::Continuous, Kind::Coordinator})
        pages.append(ServerPage(kind, id));
    pages.append(ServerPage::group(id, id));
    // The settings tabs come from the class's own list, so a tab added there is covered without a
    // change here.
    for (const ServerPage::Preference tab : ServerPage::allPreferences())
        pages.append(ServerPage::settings(tab));
    return pages;
}

class PageRoutesTest : public WorkspaceFixture
{
protected:
    PageRoutesTest()
    {
        // Runs before the test body, as a sheet finds its screen through this registry. The
        // callback does nothing here.
        registerScreenAreas(screens, [] {});
    }

    ScreenRegistry screens;
};

// A page that has a native screen reaches that screen, never the placeholder; only a
// conversation's page is left to the web panel.
TEST_F(PageRoutesTest, EveryKindWithANativeScreenReachesIt)
{
    for (const ServerPage& page : everyKind()) {
        SCOPED_TRACE("kind " + std::to_string(int(page.kind())) +
                     (page.tab() ? " tab " + ServerPage::rawValue(*page.tab()).toStdString()
                                 : std::string()));
        const bool conversation = page.kind() == Kind::Chat || page.kind() == Kind::VodaChat;
        EXPECT_EQ(hasNativeScreen(page), !conversation);
        if (conversation)
            continue;
        PageSheetWidget sheet(*workspace, screens, page, [](std::optional<Record>) {});
        // The Done button shows that the sheet was really built, so the missing placeholder below
        // cannot just mean an empty sheet.
        EXPECT_TRUE(sheet.findChild<QWidget*>(QStringLiteral("page-sheet-done")));
        EXPECT_FALSE(sheet.findChild<QLabel*>(QStringLiteral("screen-placeholder")));
    }
}

} // namespace PageRoutesTestLocal
