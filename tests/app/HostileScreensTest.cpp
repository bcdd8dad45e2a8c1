/*
 * Opens the main window of an account full of untidy server records, walks to the screens a person
 * can reach and hands each to a check that saves a picture and expects no layout faults. The
 * functions that list screens return closures, which open their screen only when visit() calls
 * them; some first open a screen themselves to learn what it offers, then undo that. visit() opens
 * a screen, waits for it to load, checks it, follows its rows where asked and closes the dialogs,
 * so that the next closure starts from the bare main window.
 */
#include "tests/app/HostileScreens.h"

#include "app/conversation/ConversationSheetRequest.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptViewWidget.h"
#include "app/kit/HasNativeScreen.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/SheetHost.h"
#include "app/shell/ScreenAreas.h"
#include "app/tasks/LinkRow.h"
#include "app/team/TeamLinks.h"
#include "app/team/TeamRequest.h"
#include "app/web/PageRequest.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsViewWidget.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/HostileText.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SheetFaults.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTimer>

using namespace Qt::StringLiterals;

// The ways' own helpers, named apart from those of the other tests compiled with this file.
namespace HostileScreensWays {

// Turns a registered sheet name into the sheet to show. Three names need a record or a link to go
// with them; the rest are fully given by their name. A new sheet that needs data must get a case
// here.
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

// Every kind of server page, with the identifiers of the untidy server's records.
QList<ServerPage> everyPage()
{
    // The kinds of the first loop stand alone, those of the second need a record's identifier, and
    // a group takes two. A new kind has to be added to the right loop by hand.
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

// The kind of row `widget` is, by its name without the record's identifier; empty for a widget
// that is no row leading on.
QString rowKind(QWidget& widget)
{
    // Disabled buttons are left out, since a click on them would lead nowhere.
    const auto* button = qobject_cast<QAbstractButton*>(&widget);
    if (!button || !button->isEnabled())
        return {};
    const auto* push = qobject_cast<QPushButton*>(&widget);
    // A flat push button with a layout of its own is built as a row, with widgets inside it; an
    // ordinary button has no layout and is not followed.
    const bool rowButton = push && push->isFlat() && push->layout();
    if (!qobject_cast<LinkRow*>(&widget) && !rowButton)
        return {};
    // Cuts a trailing UUID or number, so that rows which differ only in their record fall into one
    // kind: "voda-entry-0" and "voda-entry-12" both become "voda-entry-". One row then stands for
    // the whole list.
    static const QRegularExpression identifier(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$|\\d+$"));
    QString kind = widget.objectName();
    kind.remove(identifier);
    // A row named after its record's name.
    for (const QString& value : HostileText::values())
        if (const qsizetype at = kind.indexOf(value); at >= 0)
            kind.truncate(at);
    // Nothing is left when the row has no name or its name was all identifier; its place in the
    // window then has to tell its kind.
    if (!kind.isEmpty())
        return kind;
    // Takes the nearest ancestor with a name, passing over Qt's internal ones such as
    // "qt_scrollarea_viewport". A nameless row inside "members" gives "row-in-members".
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_"_s))
            return u"row-in-"_s + up->objectName();
    return u"row"_s;
}

// Looks the row up by kind at the time of the click, because following an earlier row may have
// rebuilt the widgets.
QWidget* firstOfKind(QWidget& shown, const QString& kind)
{
    for (QWidget* widget : shown.findChildren<QWidget*>())
        if (widget->isVisibleTo(&shown) && rowKind(*widget) == kind)
            return widget;
    return nullptr;
}

// Every stack of `shown` with its depth.
QHash<NavigationStack*, int> depths(QWidget& shown)
{
    // A snapshot to compare with after a click: a stack that has grown deeper since then has had a
    // page pushed on it.
    QHash<NavigationStack*, int> found;
    for (NavigationStack* stack : shown.findChildren<NavigationStack*>())
        found.insert(stack, stack->depth());
    return found;
}

} // namespace HostileScreensWays

// The order matters: the workspace and its lists come first, then the registered screens, and the
// window last, because it is built from both.
HostileScreens::HostileScreens(HostileServer::Lists lists) : server(vudi, lists)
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

HostileScreens::~HostileScreens()
{
    // Sheets are closed while the window they belong to still exists, and the window goes while
    // the base class still holds the workspace it refers to.
    closeSheets();
    window.reset();
}

void HostileScreens::awaitLoaded()
{
    // No request count equals -1, so the first round cannot pass as quiet. The shortest wait is
    // thus six rounds of 20 ms: one to note the count and five to see it unchanged.
    qsizetype asked = -1;
    int quiet = 0;
    while (quiet < 5) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        const qsizetype now = vudi.requests().size();
        // Finished replies may still be children of the client until they are deleted, so they are
        // asked whether they are running instead of being counted.
        const auto replies = api->findChildren<QNetworkReply*>();
        const bool underWay = std::any_of(replies.begin(), replies.end(),
                                          [](QNetworkReply* reply) { return reply->isRunning(); });
        // One new request or one running reply sets the count back to zero. This covers screens
        // that ask for more once a first answer has arrived.
        quiet = now == asked && !underWay ? quiet + 1 : 0;
        asked = now;
    }
}

SheetHost* HostileScreens::topSheet()
{
    const QList<SheetHost*> open = openSheets();
    for (SheetHost* sheet : open) {
        // A sheet is covered when another open sheet has its parent inside it. With B opened from
        // A, A is covered and B is the result.
        const bool covered = std::any_of(open.begin(), open.end(), [sheet](SheetHost* other) {
            return other->parentWidget() && other->parentWidget()->window() == sheet;
        });
        if (!covered)
            return sheet;
    }
    return nullptr;
}

QList<SheetHost*> HostileScreens::openSheets()
{
    return shownWindows<SheetHost>();
}

void HostileScreens::closeSheets()
{
    // Asks for all dialogs, so that questions such as message boxes are closed along with the
    // sheets.
    for (QDialog* dialog : shownWindows<QDialog>()) {
        if (auto* sheet = qobject_cast<SheetHost*>(dialog))
            sheet->dismiss();
        else
            dialog->done(QDialog::Rejected);
    }
    // Lets events posted by the closing run before the caller looks at the windows again.
    QApplication::processEvents();
}

QWidget* HostileScreens::opened(const QList<SheetHost*>& before, QWidget* shown)
{
    SheetHost* top = topSheet();
    // A sheet that was already open does not count as new. When a click pushes a page inside the
    // current sheet, the top sheet is in `before` and `shown` is returned; when it opens a sheet
    // on top, that one is returned.
    return top && !before.contains(top) ? top : shown;
}

ConversationViewWidget* HostileScreens::conversation()
{
    const QString chat = HostileServer::id(0);
    workspace->openChat().select(chat);
    // The history comes as the live feed connects, which this window has not.
    awaitTask(workspace->openChat().load(chat, false));
    ConversationViewWidget* shown = nullptr;
    // The widget may appear some time after the chat is selected. A null result after the wait
    // lets visit() report the screen as not reached.
    if (!waitUntil([&] {
            shown = window->findChild<ConversationViewWidget*>();
            return shown != nullptr;
        }))
        return nullptr;
    awaitLoaded();
    return shown;
}

QList<HostileScreens::Screen> HostileScreens::mainWindow()
{
    QList<Screen> ways{{u"window"_s, [this] {
                            return window.get();
                        }}};
    // The transcript builds and lays out the posts in sight: it is looked at a view at a time,
    // from the top.
    ConversationViewWidget* shown = conversation();
    // Without a conversation there is one view to list, and its closure then reports the failure
    // during visit().
    const TranscriptList* list = shown ? shown->transcript()->list() : nullptr;
    // The division rounds down, so one view is added for the remainder: a content height of 2000
    // in a viewport of 600 gives 3 + 1 = 4 views.
    const int views = list ? list->contentHeight() / list->viewport()->height() + 1 : 1;
    // Deselects the chat that was opened for measuring, so that the first way shows the window
    // without it.
    workspace->openChat().select(std::nullopt);
    for (int view = 0; view < views; ++view)
        ways.append({u"conversation-"_s + QString::number(view),
                     [this, view]() -> QWidget* {
                         ConversationViewWidget* shown = conversation();
                         if (!shown)
                             return nullptr;
                         TranscriptList* list = shown->transcript()->list();
                         // View 2 of a 600 pixel viewport scrolls to 1200. The scroll bar limits
                         // the value to its range, so the last view may overlap the one before.
                         list->verticalScrollBar()->setValue(view * list->viewport()->height());
                         return window.get();
                     },
                     false});
    return ways;
}

QList<HostileScreens::Screen> HostileScreens::windowSheets()
{
    QList<Screen> ways;
    // The names come from the registry, so a newly registered sheet is visited without being added
    // here.
    for (const QString& name : screens.names<ScreenRegistry::Screen<SheetRequest>>())
        ways.append({u"sheet-"_s + name, [this, name] {
                         window->view().setSheet(HostileScreensWays::sheetNamed(name));
                         return window->sheetHost();
                     }});
    return ways;
}

QList<HostileScreens::Screen> HostileScreens::toolsRows()
{
    // Each way calls this again, because visit() has closed the Tools sheet by then and the widget
    // found earlier may be gone.
    const auto tools = [this]() -> ToolsViewWidget* {
        window->view().setSheet(Sheet(u"tools"_s));
        return window->sheetHost() ? window->sheetHost()->findChild<ToolsViewWidget*>() : nullptr;
    };
    QList<Screen> ways{{u"tools"_s, [this, tools] {
                            tools();
                            return window->sheetHost();
                        }}};
    // The rows as the account has them.
    ToolsViewWidget* shown = tools();
    if (!shown)
        return ways;
    for (const ToolsView::Section& section : shown->tools().sections()) {
        for (const ToolsView::Row& row : section.rows) {
            // The row is captured by value: the sheet whose sections are being read is closed
            // before this closure runs.
            ways.append({u"tools-"_s + row.identifier, [this, tools, row]() -> QWidget* {
                             ToolsViewWidget* list = tools();
                             // A row's button carries the row's identifier as its object name.
                             auto* button =
                                 list ? list->findChild<QPushButton*>(row.identifier) : nullptr;
                             if (!button || row.identifier.isEmpty())
                                 return nullptr;
                             // Taken before the click, so that opened() can tell a new sheet from
                             // the Tools sheet itself.
                             const QList<SheetHost*> before = openSheets();
                             button->click();
                             return opened(before, window->sheetHost());
                         }});
        }
    }
    // The sheet was opened only to read its rows. Both it and the request for it are cleared, so
    // that the first way can ask for it afresh.
    closeSheets();
    window->view().setSheet(std::nullopt);
    return ways;
}

QList<HostileScreens::Screen> HostileScreens::serverPages()
{
    QList<Screen> ways;
    for (const ServerPage& page : HostileScreensWays::everyPage()) {
        const QString name = PageRequest::screen(page);
        // The web panel stands in for a page without a screen of its own.
        if (!screens.hasScreen<PageRequest>(name) ||
            (name == PageRequest::screen() && !hasNativeScreen(page)))
            continue;
        // Several kinds may share a screen; the number of the kind keeps the names, and thus the
        // saved pictures, apart.
        ways.append({name + u"-"_s + QString::number(int(page.kind())), [this, page, name] {
                         // The casts give both returns the same type, which a lambda without a
                         // declared return type requires.
                         if (hasNativeScreen(page))
                             return static_cast<QWidget*>(PageSheetWidget::present(
                                 *workspace, screens, page, {}, window.get()));
                         // A page a screen opens inside its own sheet.
                         const PageRequest request{*workspace, page, {}};
                         return static_cast<QWidget*>(
                             SheetHost::present(screens.make(name, request, nullptr), QString(),
                                                window.get(), QSize(560, 540)));
                     }});
    }
    return ways;
}

QList<HostileScreens::Screen> HostileScreens::conversationSheets()
{
    // Takes the view's method as a pointer, so the four sheets share one way in: open the
    // conversation, call the method and return the sheet on top. If none opens, the null is
    // reported by visit().
    const auto opening = [this](void (ConversationView::*open)()) {
        return [this, open]() -> QWidget* {
            ConversationViewWidget* conversation = this->conversation();
            if (!conversation)
                return nullptr;
            (conversation->view().*open)();
            return topSheet();
        };
    };
    return {
        {u"conversation-"_s + ConversationSheetRequest::chatTools(),
         opening(&ConversationView::openChatTools)},
        {u"conversation-"_s + ConversationSheetRequest::fileInspector(),
         opening(&ConversationView::openInspector)},
        {u"conversation-"_s + ConversationSheetRequest::transfers(),
         opening(&ConversationView::openFilesAndTransfers)},
        {u"conversation-"_s + ConversationSheetRequest::chatWorkspace(),
         opening(&ConversationView::openTools)},
    };
}

QList<HostileScreens::Screen> HostileScreens::linkedPages()
{
    // `objectName` clicked in the window `open` gives, once loaded.
    const auto clicking = [this](std::function<QWidget*()> open, const QString& objectName) {
        // `open` is kept by value, since the closure runs long after this function has returned.
        return [this, open, objectName]() -> QWidget* {
            QWidget* shown = open();
            if (!shown)
                return nullptr;
            // The button may be built only once the page's data has arrived, so looking for it
            // earlier could miss it.
            awaitLoaded();
            auto* button = shown->findChild<QAbstractButton*>(objectName);
            if (!button)
                return nullptr;
            const QList<SheetHost*> before = openSheets();
            button->click();
            return opened(before, shown);
        };
    };
    // Makes a way to a page of the given kind for the first record, to be used as the starting
    // point of a click.
    const auto page = [this](ServerPage::Kind kind) {
        return [this, kind]() -> QWidget* {
            return PageSheetWidget::present(
                *workspace, screens, ServerPage(kind, HostileServer::id(0)), {}, window.get());
        };
    };
    const auto sheet = [this](const QString& name) {
        return [this, name]() -> QWidget* {
            window->view().setSheet(Sheet(name));
            return window->sheetHost();
        };
    };
    const auto review = [this]() -> QWidget* {
        ConversationViewWidget* shown = conversation();
        if (!shown)
            return nullptr;
        shown->view().openInspector();
        return topSheet();
    };
    const QString file = u"export-"_s + HostileServer::id(0);
    // The ways can be nested: "review-folder" opens the review, clicks "review-files", and then
    // clicks "voda-entry-0" in whatever window that first click led to.
    return {
        {u"skill-review"_s,
         [this]() -> QWidget* {
             const TeamRequest team =
                 TeamRequest::from(*workspace, screens, [](std::optional<Record>) {});
             // openSkill is a callable that may be unset, and calling an empty std::function would
             // throw.
             if (!team.openSkill)
                 return nullptr;
             team.openSkill(HostileServer::id(0), window.get());
             return topSheet();
         }},
        {u"profile-routines"_s, clicking(page(ServerPage::Kind::Profile), u"coworker-routines"_s)},
        {u"review-files"_s, clicking(review, u"review-files"_s)},
        {u"review-folder"_s, clicking(clicking(review, u"review-files"_s), u"voda-entry-0"_s)},
        {u"library-file"_s, clicking(sheet(u"library"_s), file)},
    };
}

void HostileScreens::visit(const QList<Screen>& ways, const Look& look)
{
    for (const Screen& screen : ways) {
        QWidget* shown = screen.open();
        // An EXPECT, so that one screen that cannot be reached is reported and the others are
        // still visited.
        EXPECT_TRUE(shown) << screen.name.toStdString() << " is not reached";
        if (shown) {
            awaitLoaded();
            look(screen.name, *shown);
            if (screen.followsRows)
                followRows(screen.name, *shown, look);
        }
        // Also runs when the screen was not reached, as the attempt may have left a sheet open on
        // the way.
        closeSheets();
        window->view().setSheet(std::nullopt);
        QApplication::processEvents();
    }
}

void HostileScreens::followRows(const QString& name, QWidget& shown, const Look& look)
{
    // Gathers names, not widgets, before the first click, since a click may replace the rows. A
    // kind whose rows have gone by its turn is skipped.
    QStringList kinds;
    for (QWidget* widget : shown.findChildren<QWidget*>())
        if (const QString kind = HostileScreensWays::rowKind(*widget);
            !kind.isEmpty() && widget->isVisibleTo(&shown) && !kinds.contains(kind))
            kinds.append(kind);
    for (const QString& kind : kinds) {
        auto* row = qobject_cast<QAbstractButton*>(HostileScreensWays::firstOfKind(shown, kind));
        if (!row)
            continue;
        // Dialogs and stack depths are both noted before the click, because a row may open a
        // window of its own or push a page inside this one.
        const QList<QDialog*> before = shownWindows<QDialog>();
        const QHash<NavigationStack*, int> stacks = HostileScreensWays::depths(shown);
        row->click();
        awaitLoaded();
        const QString reached = name + u"-"_s + kind;
        QDialog* dialog = nullptr;
        for (QDialog* open : shownWindows<QDialog>())
            if (!before.contains(open))
                dialog = open;
        // A new dialog is checked and closed straight away, so that the next row is clicked with
        // the screen uncovered again.
        if (dialog) {
            look(reached, *dialog);
            if (auto* sheet = qobject_cast<SheetHost*>(dialog))
                sheet->dismiss();
            else
                dialog->done(QDialog::Rejected);
            QApplication::processEvents();
        }
        // The click may have closed the screen itself; the remaining rows cannot be followed then.
        if (!shown.isVisible())
            return;
        for (auto [stack, depth] : stacks.asKeyValueRange()) {
            // A stack that is no longer there falls back to its old depth and is skipped. One that
            // went from 1 to 2 is looked at and then taken back, so the next row is sought on the
            // page it was listed from.
            if (HostileScreensWays::depths(shown).value(stack, depth) <= depth)
                continue;
            look(reached, shown);
            stack->back();
            QApplication::processEvents();
        }
    }
}

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace HostileScreensTestLocal {

namespace {

// Nothing wrong in a screen; what it looks like is saved.
void faultless(const QString& name, QWidget& shown)
{
    // Saved before the faults are looked for, so there is a picture to go with a failure.
    saveScreenshot(shown, u"hostile-"_s + name);
    const QStringList faults = sheetFaults(shown);
    EXPECT_TRUE(faults.isEmpty()) << name.toStdString() << ":\n  "
                                  << faults.join(u"\n  "_s).toStdString();
}

// Each area in a suite of its own, so that they run side by side.
class HostileWindowTest : public HostileScreens
{};
class HostileSheetsTest : public HostileScreens
{};
class HostileToolsTest : public HostileScreens
{};
class HostilePagesTest : public HostileScreens
{};

} // namespace

TEST_F(HostileWindowTest, TheWindowItsMenusAndTheConversationHoldUntidyServerText)
{
    visit(mainWindow(), faultless);
}

TEST_F(HostileWindowTest, EveryConversationSheetHoldsUntidyServerText)
{
    const QList<Screen> ways = conversationSheets();
    // Guards the hand-written list: a conversation sheet that is registered but missing from
    // conversationSheets() fails here by name.
    for (const QString& name : screens.names<ScreenRegistry::Screen<ConversationSheetRequest>>())
        EXPECT_TRUE(std::any_of(ways.begin(), ways.end(), [&](const Screen& way) {
            // The names in the list have "conversation-" in front of the registered name, so the
            // ends are compared.
            return way.name.endsWith(name);
        })) << name.toStdString();
    visit(ways, faultless);
}

TEST_F(HostileSheetsTest, EveryWindowSheetHoldsUntidyServerText)
{
    visit(windowSheets(), faultless);
}

TEST_F(HostileSheetsTest, PagesLinkedFromFirstPagesHoldUntidyServerText)
{
    visit(linkedPages(), faultless);
}

TEST_F(HostileToolsTest, EveryToolsRowHoldsUntidyServerText)
{
    visit(toolsRows(), faultless);
}

TEST_F(HostilePagesTest, EveryServerPageHoldsUntidyServerText)
{
    visit(serverPages(), faultless);
}

} // namespace HostileScreensTestLocal
