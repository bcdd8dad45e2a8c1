#include "app/conversation/ConversationSheetRequest.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/kit/HasNativeScreen.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/shell/ScreenAreas.h"
#include "app/team/TeamLinks.h"
#include "app/team/TeamRequest.h"
#include "app/web/PageRequest.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsViewWidget.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/HostileServer.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SheetFaults.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace HostileScreensTestLocal {

namespace {

// Every kind of server page, with the identifiers of the untidy server's records.
QList<ServerPage> everyPage()
{
    const QString id = HostileServer::id(0);
    QList<ServerPage> pages;
    for (const ServerPage::Kind kind :
         {ServerPage::Kind::Coworker, ServerPage::Kind::Manage, ServerPage::Kind::Skills,
          ServerPage::Kind::Inbox, ServerPage::Kind::Attention, ServerPage::Kind::Updates,
          ServerPage::Kind::Schedules, ServerPage::Kind::Projects, ServerPage::Kind::Files,
          ServerPage::Kind::Voda, ServerPage::Kind::Permissions})
        pages.append(ServerPage(kind));
    for (const ServerPage::Kind kind :
         {ServerPage::Kind::Agent, ServerPage::Kind::Profile, ServerPage::Kind::Access,
          ServerPage::Kind::Task, ServerPage::Kind::Project, ServerPage::Kind::Board,
          ServerPage::Kind::Continuous, ServerPage::Kind::Coordinator})
        pages.append(ServerPage(kind, id));
    pages.append(ServerPage::group(id, id));
    return pages;
}

// The main window of an account on a server whose every record is untidy, with every area's
// screens registered, at the size the application opens it.
class HostileScreensTest : public WorkspaceFixture
{
protected:
    explicit HostileScreensTest(HostileServer::Lists lists = HostileServer::Lists::filled)
        : server(vudi, lists)
    {
        workspace = makeWorkspace(Record(HostileServer::account()));
        // The account's chats, projects, models and computers, as after signing in.
        awaitTask(workspace->chatList().refresh());
        registerScreenAreas(screens, [] {});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1040, 730);
        window->show();
        awaitLoaded();
    }

    ~HostileScreensTest() override
    {
        closeSheets();
        window.reset();
    }

    // Lets the screens ask for what they show and draw the answers: until no request is under
    // way and none has been asked for a while.
    void awaitLoaded()
    {
        qsizetype asked = -1;
        int quiet = 0;
        while (quiet < 5) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
            const qsizetype now = vudi.requests().size();
            const auto replies = api->findChildren<QNetworkReply*>();
            const bool underWay =
                std::any_of(replies.begin(), replies.end(),
                            [](QNetworkReply* reply) { return reply->isRunning(); });
            quiet = now == asked && !underWay ? quiet + 1 : 0;
            asked = now;
        }
    }

    // The sheet no other open sheet is over.
    static SheetHost* topSheet()
    {
        const QList<SheetHost*> open = openSheets();
        for (SheetHost* sheet : open) {
            const bool covered = std::any_of(open.begin(), open.end(), [sheet](SheetHost* other) {
                return other->parentWidget() && other->parentWidget()->window() == sheet;
            });
            if (!covered)
                return sheet;
        }
        return nullptr;
    }

    static QList<SheetHost*> openSheets()
    {
        QList<SheetHost*> open;
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* sheet = qobject_cast<SheetHost*>(shown); sheet && sheet->isVisible())
                open.append(sheet);
        return open;
    }

    static void closeSheets()
    {
        for (SheetHost* sheet : openSheets())
            sheet->dismiss();
        QApplication::processEvents();
    }

    // Looks at the sheet `opened` showed, once loaded, and closes it.
    void look(const QString& screen, SheetHost* opened)
    {
        ASSERT_TRUE(opened) << screen.toStdString();
        awaitLoaded();
        saveScreenshot(*opened, u"hostile-"_s + screen);
        const QStringList faults = sheetFaults(*opened);
        EXPECT_TRUE(faults.isEmpty())
            << screen.toStdString() << ":\n  " << faults.join(u"\n  "_s).toStdString();
    }

    HostileServer server;
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

Sheet sheetNamed(const QString& name)
{
    const Record record(HostileServer::single());
    if (name == u"modify")
        return Sheet::settings(record);
    if (name == u"manage")
        return Sheet::manageProject(record);
    if (name == u"link")
        return Sheet::openLink(u"velquarin-code://chat/"_s + HostileServer::id(0));
    return Sheet(name);
}

} // namespace

TEST_F(HostileScreensTest, EveryWindowSheetHoldsUntidyServerText)
{
    for (const QString& name : screens.names<ScreenRegistry::Screen<SheetRequest>>()) {
        window->view().setSheet(sheetNamed(name));
        look(u"sheet-"_s + name, window->sheetHost());
        window->view().setSheet(std::nullopt);
        closeSheets();
    }
}

TEST_F(HostileScreensTest, EveryToolsRowHoldsUntidyServerText)
{
    window->view().setSheet(Sheet(u"tools"_s));
    ASSERT_TRUE(window->sheetHost());
    auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
    ASSERT_TRUE(tools);
    look(u"tools"_s, window->sheetHost());
    for (const ToolsView::Section& section : tools->tools().sections()) {
        for (const ToolsView::Row& row : section.rows) {
            auto* button = tools->findChild<QPushButton*>(row.identifier);
            ASSERT_TRUE(button && !row.identifier.isEmpty()) << row.title.toStdString();
            button->click();
            if (row.page) {
                SheetHost* page = topSheet();
                ASSERT_NE(page, window->sheetHost()) << row.title.toStdString();
                look(u"tools-"_s + row.identifier, page);
                page->dismiss();
                QApplication::processEvents();
                continue;
            }
            look(u"tools-"_s + row.identifier, window->sheetHost());
            closeSheets();
            window->view().setSheet(std::nullopt);
            QApplication::processEvents();
            window->view().setSheet(Sheet(u"tools"_s));
            tools = window->sheetHost()->findChild<ToolsViewWidget*>();
        }
    }
}

TEST_F(HostileScreensTest, EveryServerPageHoldsUntidyServerText)
{
    for (const ServerPage& page : everyPage()) {
        const QString name = PageRequest::screen(page);
        // The web panel stands in for a page without a screen of its own.
        if (!screens.hasScreen<PageRequest>(name) ||
            (name == PageRequest::screen() && !hasNativeScreen(page)))
            continue;
        const QString shown = name + u"-"_s + QString::number(int(page.kind()));
        if (hasNativeScreen(page)) {
            look(shown, PageSheetWidget::present(*workspace, screens, page, {}, window.get()));
        } else {
            // A page a screen opens inside its own sheet.
            const PageRequest request{*workspace, page, {}};
            look(shown, SheetHost::present(screens.make(name, request, nullptr), QString(),
                                           window.get(), QSize(560, 540)));
        }
        closeSheets();
    }
}

TEST_F(HostileScreensTest, EveryConversationSheetHoldsUntidyServerText)
{
    const QString chat = HostileServer::id(0);
    workspace->openChat().select(chat);
    ConversationViewWidget* conversation = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        conversation = window->findChild<ConversationViewWidget*>();
        return conversation != nullptr;
    }));
    const QList<std::pair<QString, std::function<void()>>> openers{
        {ConversationSheetRequest::chatTools(),
         [&] {
             conversation->view().openChatTools();
         }},
        {ConversationSheetRequest::fileInspector(),
         [&] {
             conversation->view().openInspector();
         }},
        {ConversationSheetRequest::transfers(),
         [&] {
             conversation->view().openFilesAndTransfers();
         }},
        {ConversationSheetRequest::chatWorkspace(),
         [&] {
             conversation->view().openTools();
         }},
    };
    QStringList opened;
    for (const auto& [name, open] : openers) {
        open();
        look(u"conversation-"_s + name, topSheet());
        closeSheets();
        opened.append(name);
    }
    for (const QString& name : screens.names<ScreenRegistry::Screen<ConversationSheetRequest>>())
        EXPECT_TRUE(opened.contains(name)) << name.toStdString();
}

TEST_F(HostileScreensTest, TheCoworkerSheetsHoldUntidyServerText)
{
    const TeamRequest team = TeamRequest::from(*workspace, screens, [](std::optional<Record>) {});
    ASSERT_TRUE(team.openSkill);
    team.openSkill(HostileServer::id(0), window.get());
    look(SkillReviewRequest::screen(), topSheet());
    closeSheets();

    ASSERT_TRUE(team.routines);
    look(CoworkerRoutinesRequest::screen(),
         SheetHost::present(team.routines(Record(HostileServer::single())), u"Routines"_s,
                            window.get()));
}

} // namespace HostileScreensTestLocal
