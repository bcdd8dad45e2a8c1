/*
 * Exercises the Tools sheet at three levels: the sections and rows that ToolsView computes from
 * the workspace, the widget that shows them and pushes a row's screen, and the SheetHost around it
 * that closes. Rows come from a registry filled by the fixture. A test that needs to see a screen
 * open takes a copy of a row, gives it a `screen` function that records the call, and adds it back
 * under the same name before building the widget.
 */
#include "app/window/ToolsView.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/PageHold.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsRow.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ToolsViewTestLocal {

namespace {

QStringList titles(const QList<ToolsView::Row>& rows)
{
    QStringList all;
    for (const ToolsView::Row& row : rows)
        all.append(row.title);
    return all;
}

QStringList sectionTitles(const QList<ToolsView::Section>& sections)
{
    QStringList all;
    for (const ToolsView::Section& section : sections)
        all.append(section.title);
    return all;
}

Record admin(bool on)
{
    return Record(
        QJsonObject{{QStringLiteral("id"), QStringLiteral("u1")}, {QStringLiteral("isAdmin"), on}});
}

class ToolsViewTest : public WorkspaceFixture
{
protected:
    // Fills the registry before each test body, so find() can be dereferenced for the names used
    // below. The registry belongs to one test's fixture object, so a replaced row does not reach
    // the next test.
    ToolsViewTest() { registerWindowScreens(screens); }

    ScreenRegistry screens;

    // The sheet that is open over everything else, if any.
    static SheetHost* openSheet()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* host = qobject_cast<SheetHost*>(widget); host && host->isVisible())
                return host;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(ToolsViewTest, WorkHasTheComputerRowsOnlyWithVoda)
{
    ToolsView tools(workspace->chatList(), workspace->account(), screens);
    const QStringList four{QStringLiteral("Research"), QStringLiteral("Schedules and automations"),
                           QStringLiteral("Projects and group chats"),
                           QStringLiteral("File history and sharing")};
    EXPECT_EQ(titles(tools.sections().at(0).rows), four);

    // The same ToolsView is asked again after the switch, so its sections have to follow the
    // workspace and not stay as they were at construction.
    PartWrites::setVodaEnabled(*workspace, true);
    const QStringList six =
        four + QStringList{QStringLiteral("Computer settings"), QStringLiteral("Voda permissions")};
    const ToolsView::Section work = tools.sections().at(0);
    EXPECT_EQ(titles(work.rows), six);
    for (const ToolsView::Row& row : work.rows)
        EXPECT_FALSE(row.globe) << row.title.toStdString();
}

TEST_F(ToolsViewTest, SettingsFollowThePreferencesInOrder)
{
    ToolsView tools(workspace->chatList(), workspace->account(), screens);
    const ToolsView::Section settings = tools.sections().at(1);
    EXPECT_EQ(settings.title, QStringLiteral("Settings and connections"));
    QStringList identifiers;
    for (const ToolsView::Row& row : settings.rows)
        identifiers.append(row.identifier);
    EXPECT_EQ(
        identifiers,
        (QStringList{QStringLiteral("settings-profile"), QStringLiteral("settings-appearance"),
                     QStringLiteral("settings-notifications"), QStringLiteral("settings-email"),
                     QStringLiteral("settings-defaults"), QStringLiteral("settings-browsers"),
                     QStringLiteral("settings-memories"), QStringLiteral("settings-access"),
                     QStringLiteral("settings-mcps"), QStringLiteral("settings-git"),
                     QStringLiteral("settings-api-keys"), QStringLiteral("settings-research")}));
    EXPECT_EQ(settings.rows.first().title, QStringLiteral("Profile and usage"));
    EXPECT_EQ(settings.rows.last().title, QStringLiteral("Research connection"));
}

TEST_F(ToolsViewTest, TheServerSectionFollowsTheAdministratorRight)
{
    ToolsViewWidget widget(*workspace, screens);
    EXPECT_EQ(sectionTitles(widget.tools().sections()),
              (QStringList{QStringLiteral("Work"), QStringLiteral("Settings and connections")}));

    // The widget already exists at this point, so the new section must reach a list that is on
    // display, not just one built afterwards.
    workspace->setAccount(admin(true));
    const QList<ToolsView::Section> sections = widget.tools().sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections.at(2).title, QStringLiteral("Server"));
    EXPECT_EQ(titles(sections.at(2).rows), QStringList{QStringLiteral("Administration")});
    // The sections above are only data; this looks for the button itself, at any depth below the
    // widget.
    bool shown = false;
    for (auto* button : widget.findChildren<QPushButton*>())
        shown = shown || button->text() == QStringLiteral("Administration");
    EXPECT_TRUE(shown);

    workspace->setAccount(admin(false));
    EXPECT_EQ(widget.tools().sections().size(), 2);
}

TEST_F(ToolsViewTest, RowsPushTheirScreensAndResearchClosesTheWholeSheet)
{
    // A research area and a settings area taking over their rows.
    std::optional<ToolsRequest> research;
    std::optional<ServerPage::Preference> opened;
    // A copy of the registered row, so its title and other fields stay as they are and only the
    // function that makes its screen changes.
    ToolsRow researchRow = *screens.find<ToolsRow>(QStringLiteral("research"));
    researchRow.screen = [&research](const ToolsRequest& request, QWidget* parent) {
        research.emplace(request);
        return new QLabel(QStringLiteral("research"), parent);
    };
    screens.add(QStringLiteral("research"), researchRow);
    // Each function captures its own `tab` by value, so `opened` tells which row was clicked:
    // `settings-api-keys` must yield ApiKeys and no other preference.
    for (const ServerPage::Preference tab : ServerPage::allPreferences()) {
        const QString name = QStringLiteral("settings-") + ServerPage::rawValue(tab);
        ToolsRow row = *screens.find<ToolsRow>(name);
        row.screen = [&opened, tab](const ToolsRequest&, QWidget* parent) {
            opened = tab;
            return new QLabel(QStringLiteral("settings"), parent);
        };
        screens.add(name, row);
    }
    QWidget window;
    auto* content = new ToolsViewWidget(*workspace, screens);
    // The host lives on the stack but has `window` as its parent. It must be declared after the
    // window so that it is destroyed first; otherwise the window would try to delete it as a
    // child.
    SheetHost host(content, QStringLiteral("Tools"), &window);
    host.show();

    content->findChild<QPushButton*>(QStringLiteral("settings-api-keys"))->click();
    EXPECT_EQ(opened, ServerPage::Preference::ApiKeys);
    EXPECT_NE(content->current()->findChild<QLabel*>(), nullptr);
    content->current()->findChild<QToolButton*>(QStringLiteral("tools-back"))->click();
    // No event loop is running here, so widgets handed to deleteLater() would linger. This deletes
    // them now, before the next lookup by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    content->findChild<QPushButton*>(QStringLiteral("tools-research"))->click();
    ASSERT_TRUE(research);
    EXPECT_TRUE(host.isVisible());
    // Closing through the request ends the whole sheet, where the back button above only left a
    // page.
    research->close();
    EXPECT_FALSE(host.isVisible());
}

// Escape goes back a page, the innermost stack's first, and closes the sheet only from the list.
TEST_F(ToolsViewTest, EscapeGoesBackAPageAtATimeThenClosesTheSheet)
{
    NavigationStack* inner = nullptr;
    const QString name = QStringLiteral("settings-api-keys");
    ToolsRow row = *screens.find<ToolsRow>(name);
    // Builds a stack inside the sheet's own stack, two pages deep. Escape therefore has three
    // steps to make: from the second inner page to the first, from there to the list, and from the
    // list to closed.
    row.screen = [&inner](const ToolsRequest&, QWidget* parent) {
        inner = new NavigationStack(parent);
        inner->push(new QLabel(QStringLiteral("keys")), QStringLiteral("API keys"));
        inner->push(new QLabel(QStringLiteral("key")), QStringLiteral("CI runner"));
        return inner;
    };
    screens.add(name, row);
    QWidget window;
    auto* content = new ToolsViewWidget(*workspace, screens);
    SheetHost host(content, QStringLiteral("Tools"), &window);
    host.show();
    // Sends the key to the focused widget if that lies within the sheet, otherwise to the host, as
    // focus may be elsewhere in a test run. A key press that a widget ignores travels up to its
    // parents.
    const auto escape = [&host] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QWidget* focus = QApplication::focusWidget();
        QCoreApplication::sendEvent(focus && host.isAncestorOf(focus) ? focus : &host, &press);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Only a pushed page has a back button, so its absence from the current page means the list is
    // showing.
    const auto onList = [content] {
        return !content->current()->findChild<QToolButton*>(QStringLiteral("tools-back"));
    };

    content->findChild<QPushButton*>(name)->click();
    ASSERT_TRUE(inner);
    // The inner stack takes this one: its depth goes from 2 to 1 while the outer page stays.
    escape();
    EXPECT_EQ(inner->depth(), 1);
    EXPECT_FALSE(onList());
    // A held page is not left.
    PageHold::of(inner).setBusy(true);
    escape();
    EXPECT_FALSE(onList());
    EXPECT_TRUE(host.isVisible());
    PageHold::of(inner).setBusy(false);
    // With the hold released and one inner page left, the same key now passes to the outer stack,
    // which returns to the list.
    escape();
    EXPECT_TRUE(onList());
    EXPECT_TRUE(host.isVisible());
    // No page is left to go back from, so the sheet itself closes.
    escape();
    EXPECT_FALSE(host.isVisible());
}

TEST_F(ToolsViewTest, DoneClosesTheSheet)
{
    QWidget window;
    auto* content = new ToolsViewWidget(*workspace, screens);
    SheetHost host(content, QStringLiteral("Tools"), &window);
    host.show();
    content->findChild<QPushButton*>(QStringLiteral("tools-done"))->click();
    EXPECT_FALSE(host.isVisible());
}

TEST_F(ToolsViewTest, APageRowOpensItsPageSheetAndClosingItReturnsToTheList)
{
    QWidget window;
    window.show();
    auto* content = new ToolsViewWidget(*workspace, screens);
    SheetHost host(content, QStringLiteral("Tools"), &window);
    host.show();
    QPushButton* schedules = nullptr;
    for (auto* button : content->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Schedules and automations"))
            schedules = button;
    ASSERT_TRUE(schedules);
    EXPECT_FALSE(schedules->findChild<QLabel*>(QStringLiteral("globe")));
    schedules->click();

    EXPECT_EQ(content->tools().page(), ServerPage(ServerPage::Kind::Schedules));
    // The page opens in a second host below the same window. The Tools host is visible too and
    // would be found as well, so it has to be skipped by address.
    SheetHost* pageHost = nullptr;
    for (auto* candidate : window.findChildren<SheetHost*>())
        if (candidate != &host && candidate->isVisible())
            pageHost = candidate;
    ASSERT_TRUE(pageHost);
    auto* sheet = qobject_cast<PageSheetWidget*>(pageHost->content());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->sheet().native());
    // Closing the page's sheet must clear page() but leave the Tools sheet beneath it open.
    sheet->findChild<QPushButton*>(QStringLiteral("page-sheet-done"))->click();
    EXPECT_FALSE(content->tools().page());
    EXPECT_TRUE(host.isVisible());
}

// The sheet as the window opens it, with every section: a person reaches the last row with the
// mouse, and it opens.
TEST_F(ToolsViewTest, TheLastRowIsClickableInTheSheetAsTheWindowOpensIt)
{
    bool opened = false;
    ToolsRow admin = *screens.find<ToolsRow>(QStringLiteral("admin"));
    admin.screen = [&opened](const ToolsRequest&, QWidget* parent) {
        opened = true;
        return new QLabel(QStringLiteral("administration"), parent);
    };
    screens.add(QStringLiteral("admin"), admin);
    // Voda and the administrator right together give the list all its sections, with
    // Administration as the last row.
    PartWrites::setVodaEnabled(*workspace, true);
    // Qualified because the local ToolsRow named `admin` hides the function.
    workspace->setAccount(ToolsViewTestLocal::admin(true));
    ClientViewWidget window(*workspace, ClientViewWidget::Root{},
                            std::make_unique<FakeNetworkPath>(), screens);
    window.resize(1040, 730);
    window.show();
    window.view().setSheet(Sheet(QStringLiteral("tools")));
    SheetHost* sheet = window.sheetHost();
    ASSERT_TRUE(sheet);
    // Lets pending layout work finish, since the positions measured below depend on it.
    QApplication::processEvents();
    QPushButton* last = nullptr;
    for (auto* button : sheet->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Administration"))
            last = button;
    ASSERT_TRUE(last);
    auto* list = sheet->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    const QRect listed(list->mapTo(sheet, QPoint(0, 0)), list->size());
    EXPECT_TRUE(sheet->rect().contains(listed)) << "the list ends below the sheet";

    // Scrolled to its end, as a person does with the wheel or the scroll bar.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QApplication::processEvents();
    const QPoint centre = last->mapTo(sheet, last->rect().center());
    ASSERT_TRUE(sheet->rect().contains(centre));
    ASSERT_TRUE(listed.contains(centre));
    // childAt() returns the innermost visible widget at that point, which may be a child of the
    // button. Anything else there would be covering the row and would get the click instead, so
    // the test stops.
    QWidget* under = sheet->childAt(centre);
    ASSERT_TRUE(under == last || last->isAncestorOf(under));
    const QPoint at = under->mapFrom(sheet, centre);
    // Real press and release events go to the widget found under the point; click() on the button
    // would work even if it were covered. The release reports no button held, because that
    // argument describes the state after the event.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, under->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        // If a child of the button ignores the event, Qt passes it on to the parent, so the button
        // still gets its click.
        QApplication::sendEvent(under, &event);
    }
    EXPECT_TRUE(opened);
    saveScreenshot(*sheet, QStringLiteral("tools-sheet-scrolled-to-the-end"));
}

// Writes an image of the full list next to the test program; the check is only that saving
// succeeds, not how it looks.
TEST_F(ToolsViewTest, Screenshot)
{
    PartWrites::setVodaEnabled(*workspace, true);
    workspace->setAccount(admin(true));
    ToolsViewWidget widget(*workspace, screens);
    widget.resize(520, 900);
    widget.show();
    const QString path =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tools-sheet.png");
    EXPECT_TRUE(widget.grab().save(path));
}

} // namespace ToolsViewTestLocal
