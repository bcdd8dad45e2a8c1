/*
 * Opens a screen that the window does not register itself and follows its buttons back into the
 * window's state. The fixture fills one registry with the window's screens and a notes screen,
 * then builds the window on it. Tests set the view's sheet, find widgets by object name and click
 * them; the callbacks in the screen's request change the view and the workspace, which are then
 * checked. The last test needs no window and exercises a registry alone.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRow.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "app/workspace/Workspace.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/FakeNetworkPath.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace ScreenAreaTestLocal {

namespace {

// A small area as a later subsystem adds one: its own request, its own screen and one
// registration call, nothing else of the application edited.
struct NotesRequest
{
    // Held by reference, so the workspace must outlive every screen made from the request.
    Workspace& workspace;
    std::function<void()> close;
    // Left empty, like `modal`, when the screen is pushed from the tools list. Calling an empty
    // std::function throws, so only a screen opened as a sheet can use these two.
    std::function<void(const QString&)> viewSessions;
    std::function<bool()> modal;
};

class NotesScreen : public QWidget
{
public:
    NotesScreen(NotesRequest request, QWidget* parent) : QWidget(parent), m_request(request)
    {
        setObjectName(QStringLiteral("notes"));
        auto* close = new QPushButton(QStringLiteral("Close"), this);
        close->setObjectName(QStringLiteral("notes-close"));
        // The callback is looked up at the click, not here, so a request with empty callbacks
        // still builds a working widget.
        connect(close, &QPushButton::clicked, this, [this] { m_request.close(); });
        auto* sessions = new QPushButton(QStringLiteral("Sessions"), this);
        sessions->setObjectName(QStringLiteral("notes-sessions"));
        // "d7" is the device id that the sidebar test expects to find in the view's device filter
        // after the click.
        connect(sessions, &QPushButton::clicked, this,
                [this] { m_request.viewSessions(QStringLiteral("d7")); });
    }

    const NotesRequest& request() const { return m_request; }

private:
    NotesRequest m_request;
};

// Registers the same widget twice under the key "notes": once as a sheet, once as a row of the
// tools list. The two entries do not displace each other, and each factory turns its own kind of
// request into a NotesRequest.
void registerNotes(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(QStringLiteral("notes"), [](const SheetRequest& sheet,
                                                                QWidget* parent) {
        return new NotesScreen({sheet.workspace, sheet.closeSheet, sheet.viewSessions, sheet.modal},
                               parent);
    });
    ToolsRow row;
    row.section = QStringLiteral("Work");
    row.title = QStringLiteral("Notes");
    row.symbol = QStringLiteral("note.text");
    row.identifier = QStringLiteral("tools-notes");
    row.screen = [](const ToolsRequest& tools, QWidget* parent) {
        return new NotesScreen({tools.workspace, tools.close, {}, {}}, parent);
    };
    screens.add(QStringLiteral("notes"), row);
}

// Both registrations run before the window is built, because the window receives the registry in
// its constructor. The registry is a member, so it lives as long as the window does.
class ScreenAreaTest : public WorkspaceFixture
{
protected:
    ScreenAreaTest()
    {
        registerWindowScreens(screens);
        registerNotes(screens);
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->show();
    }

    // Destroys the window while the registry and the base fixture's workspace still exist.
    ~ScreenAreaTest() override { window.reset(); }

    // The notes screen in the window's open sheet.
    NotesScreen* notes() const
    {
        // Null when no sheet is open or the sheet holds something else, so a test asserts the
        // result before using it. NotesScreen has no Q_OBJECT macro, hence the lookup as a plain
        // QWidget followed by a dynamic_cast.
        SheetHost* host = window->sheetHost();
        return host ? dynamic_cast<NotesScreen*>(host->findChild<QWidget*>(u"notes"_s)) : nullptr;
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

} // namespace

TEST_F(ScreenAreaTest, ARegisteredSheetOpensThroughTheWindowAndClosesIt)
{
    window->view().setSheet(Sheet(u"notes"_s));
    ASSERT_TRUE(notes());
    EXPECT_TRUE(window->sheetHost()->isVisible());
    EXPECT_EQ(&notes()->request().workspace, workspace.get());
    EXPECT_TRUE(notes()->request().modal());

    // The click runs the callback synchronously, so the view is checked at once, with no wait.
    notes()->findChild<QPushButton*>(u"notes-close"_s)->click();
    EXPECT_EQ(window->view().sheet(), std::nullopt);
    EXPECT_EQ(window->view().column(), ClientView::Column::detail);
    EXPECT_FALSE(window->sheetHost());
    EXPECT_FALSE(window->view().modal());
}

TEST_F(ScreenAreaTest, ARegisteredSheetNarrowsTheSidebarToAComputer)
{
    // A project is chosen first so that the test can see the click clear it.
    window->view().setProject(u"p1"_s);
    window->view().setSheet(Sheet(u"notes"_s));
    ASSERT_TRUE(notes());
    notes()->findChild<QPushButton*>(u"notes-sessions"_s)->click();
    EXPECT_EQ(window->view().sheet(), std::nullopt);
    EXPECT_EQ(window->view().project(), std::nullopt);
    EXPECT_EQ(window->view().deviceFilter(), u"d7"_s);
    EXPECT_EQ(workspace->chatList().filter(), u"Voda"_s);
}

TEST_F(ScreenAreaTest, AnUnregisteredSheetShowsThePlaceholder)
{
    window->view().setSheet(Sheet(u"computers"_s));
    ASSERT_TRUE(window->sheetHost());
    EXPECT_TRUE(window->sheetHost()->findChild<QLabel*>(u"screen-placeholder"_s));
}

TEST_F(ScreenAreaTest, ARegisteredToolsRowJoinsItsSectionAndPushesItsScreen)
{
    window->view().setSheet(Sheet(u"tools"_s));
    ASSERT_TRUE(window->sheetHost());
    auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
    ASSERT_TRUE(tools);
    // The window's own four rows come first and Notes joins them as the fifth, at index 4. The
    // size is asserted first because `at` needs a valid index.
    const QList<ToolsView::Row> work = tools->tools().sections().at(0).rows;
    ASSERT_EQ(work.size(), 5);
    EXPECT_EQ(work.at(3).title, u"File history and sharing"_s);
    EXPECT_EQ(work.at(4).title, u"Notes"_s);

    tools->findChild<QPushButton*>(u"tools-notes"_s)->click();
    auto* pushed = dynamic_cast<NotesScreen*>(tools->current()->findChild<QWidget*>(u"notes"_s));
    ASSERT_TRUE(pushed);
    // Closing from a pushed screen ends the whole sheet rather than going back to the tools list.
    pushed->findChild<QPushButton*>(u"notes-close"_s)->click();
    EXPECT_EQ(window->view().sheet(), std::nullopt);
}

TEST(ScreenRegistryTest, KeepsEachRequestsScreensApartAndReplacesInPlace)
{
    struct First
    {};
    struct Second
    {};
    ScreenRegistry screens;
    // The inner lambda takes its request as `const auto&`, so one helper makes factories for both
    // First and Second.
    const auto label = [](const QString& text) {
        return [text](const auto&, QWidget* parent) {
            return new QLabel(text, parent);
        };
    };
    screens.addScreen<First>(u"a"_s, label(u"first a"_s));
    screens.addScreen<First>(u"b"_s, label(u"first b"_s));
    screens.addScreen<Second>(u"a"_s, label(u"second a"_s));
    // A second "a" for First takes over the earlier entry's place: the names stay a, b, while the
    // label made is "first a again".
    screens.addScreen<First>(u"a"_s, label(u"first a again"_s));

    EXPECT_EQ(screens.names<ScreenRegistry::Screen<First>>(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_FALSE(screens.hasScreen<Second>(u"b"_s));
    std::unique_ptr<QWidget> made(screens.make(u"a"_s, First{}, nullptr));
    EXPECT_EQ(static_cast<QLabel*>(made.get())->text(), u"first a again"_s);
    made.reset(screens.make(u"a"_s, Second{}, nullptr));
    EXPECT_EQ(static_cast<QLabel*>(made.get())->text(), u"second a"_s);
    // "b" exists for First only, so asking with a Second gives the placeholder instead of First's
    // screen.
    made.reset(screens.make(u"b"_s, Second{}, nullptr));
    EXPECT_EQ(made->objectName(), u"screen-placeholder"_s);
}

} // namespace ScreenAreaTestLocal
