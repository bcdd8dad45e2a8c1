/*
 * Drives the signed-in main window as a person would, against a fake server, and checks the
 * widgets, the workspace state behind them and the requests sent. The fixture scripts the replies
 * for a small account, signs in and waits until the sidebar lists its two chats. Tests then click,
 * type or call the view model, and poll with waitUntil wherever the result comes through the
 * network or the event loop. Checks without such a wait also pin that the change happens within
 * the call. Replies have to be registered before the action that requests them.
 */
#include "app/window/ClientViewWidget.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/shell/AccountView.h"
#include "app/shell/LaunchArguments.h"
#include "app/shell/VelquarinVodaApp.h"
#include "app/window/ChatFormWidget.h"
#include "app/window/SidebarWidget.h"
#include "app/workspace/OpenChat.h"
#include "app/workspace/Workspace.h"
#include "tests/app/TranscriptRows.h"
#include "tests/app/window/MainWindowFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Sends one key press per character straight to the field, so the text has been handled when this
// returns. The key code is 0 because a line edit inserts the event's text. What the field already
// holds stays unless the caller selects it first.
void type(QWidget& field, const QString& text)
{
    field.setFocus();
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&field, &press);
    }
}

// An irreversible action's question: Cancel is the default and the escape, the action is
// destructive, the question reads in at most two lines and the box keeps its title whole.
void expectSafeConfirmation(QMessageBox& question, const QString& action)
{
    // The box has to be shown and its events handled before it is measured, since a message box
    // settles its layout and size when shown.
    question.show();
    QApplication::processEvents();
    auto* confirm = question.findChild<QAbstractButton*>(action);
    // ASSERT_NE returns from the function it stands in, so this helper has to return void.
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(question.windowTitle(), u"Velquarin Voda"_s);
    EXPECT_EQ(question.buttonRole(confirm), QMessageBox::DestructiveRole);
    EXPECT_EQ(question.defaultButton(), question.button(QMessageBox::Cancel));
    EXPECT_EQ(question.escapeButton(), question.button(QMessageBox::Cancel));
    // The red-button role alone doesn't stop Enter from confirming, so the button's own default
    // flag is checked besides the box's default button.
    EXPECT_FALSE(static_cast<QPushButton*>(confirm)->isDefault());
    for (QLabel* label : question.findChildren<QLabel*>()) {
        // QMessageBox gives no access to the label that holds its informative text, so it is
        // recognised by its contents among all the labels in the box.
        if (label->text() != question.informativeText())
            continue;
        // Wraps the text at the label's real width. The height of 10'000 is just ample room, so
        // the resulting rectangle is as tall as the wrapped text needs.
        const QRect drawn = label->fontMetrics().boundingRect(
            QRect(0, 0, label->contentsRect().width(), 10'000), Qt::TextWordWrap, label->text());
        // With a line spacing of 17, a drawn height of 34 gives 2 lines and passes, while 51 gives
        // 3 and fails.
        const int lines = drawn.height() / label->fontMetrics().lineSpacing();
        EXPECT_LE(lines, 2) << label->text().toStdString();
    }
    // The title is measured in the box's own font and needs 120 pixels to spare: a title 100
    // pixels wide asks for a box at least 220 wide.
    EXPECT_GE(question.width(),
              question.fontMetrics().horizontalAdvance(question.windowTitle()) + 120);
    // The object name keeps the pictures of the different questions apart.
    saveScreenshot(question, question.objectName());
}

// Presses and releases the button on the list's row, as a person's click does; a right-click
// also asks for the context menu, as the window system does.
void click(QListWidget& list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    // The row must exist. visualItemRect answers in the viewport's coordinates, which is why the
    // events below go to the viewport and not to the list itself.
    const QPoint at = list.visualItemRect(list.item(row)).center();
    const QPoint global = list.viewport()->mapToGlobal(at);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The fifth argument is the set of buttons held after the event: the button itself on a
        // press, none on the release.
        QMouseEvent event(type, at, global, button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
        // The menu request comes between press and release, so code that opens a chat on either of
        // them would be caught by the right-click test.
        if (button == Qt::RightButton && type == QEvent::MouseButtonPress) {
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, global);
            QApplication::sendEvent(list.viewport(), &menu);
        }
    }
}

// A history entry as the server sends it; its post is keyed by role and timestamp.
QJsonObject entry(const QString& role, const QString& text, qint64 timestamp)
{
    // A timestamp of 1 gives the entry id e1, and with the role user the transcript row
    // post:user:1 that the history test looks for.
    return {{u"entryId"_s, u"e%1"_s.arg(timestamp)},
            {u"message"_s,
             QJsonObject{{u"role"_s, role}, {u"content"_s, text}, {u"timestamp"_s, timestamp}}}};
}

// A chat's summary as the list and the single-chat replies carry it. The model is fixed to m1, the
// one model the fixture's server offers. The date decides the place in the list, the latest first.
QJsonObject chat(const QString& id, const QString& title, const QString& status, const QString& at)
{
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"status"_s, status},
            {u"lastMessageAt"_s, at},
            {u"model"_s, u"m1"_s}};
}

// The main window signed in to an account with two chats, one project and one model. The replies
// are set in the constructor, before sign-in asks for them; a test that needs another list
// registers the same route again before it signs in, and must still list two chats for
// signInAndActivate to finish.
class ClientViewWidgetTest : public MainWindowFixture
{
protected:
    ClientViewWidgetTest()
    {
        // The two chats differ in status as well as date: c2 is the one waiting for input, so it
        // alone passes the "Needs you" filter.
        server.on(
            "GET", u"/api/chats",
            FakeReply::json(
                200,
                QJsonObject{
                    {u"chats"_s,
                     QJsonArray{chat(u"c1"_s, u"Plan the trip"_s, u"idle"_s, u"2026-03-02"_s),
                                chat(u"c2"_s, u"Budget"_s, u"needs_input"_s, u"2026-03-01"_s)}}}));
        server.on(
            "GET", u"/api/projects",
            FakeReply::json(200, QJsonObject{{u"projects"_s,
                                              QJsonArray{QJsonObject{{u"id"_s, u"p1"_s},
                                                                     {u"name"_s, u"Trips"_s}}}}}));
        server.on(
            "GET", u"/api/models",
            FakeReply::json(
                200, QJsonObject{{u"models"_s, QJsonArray{QJsonObject{{u"id"_s, u"m1"_s},
                                                                      {u"label"_s, u"Small"_s}}}},
                                 {u"defaults"_s, QJsonObject{{u"chat"_s, u"m1"_s}}}}));
        server.on("GET", u"/api/voda/status",
                  FakeReply::json(200, QJsonObject{{u"enabled"_s, false}}));
    }

    // Signs in and brings the window to the front, where it lists the account's two chats.
    ClientViewWidget& signInAndActivate()
    {
        // The base class's function is hidden by this one of the same name, so it has to be named
        // in full. It receives the condition that tells when the list has arrived.
        return MainWindowFixture::signInAndActivate([&] { return listed().size() == 2; });
    }

    // Reads the titles from the row widgets from top to bottom, so tests compare what is displayed
    // and not the model. It gives an empty list while there is no chat list yet, which lets it be
    // polled during sign-in.
    QStringList listed() const
    {
        QStringList titles;
        auto* list = mainWindow().findChild<QListWidget*>(u"chat-list"_s);
        if (!list)
            return titles;
        for (int row = 0; row < list->count(); ++row)
            titles.append(
                list->itemWidget(list->item(row))->findChild<QLabel*>(u"chat-title"_s)->text());
        return titles;
    }

    // A link of the signed-in server in the application's own scheme, as the desktop hands it.
    QString appLink(const QString& pathAndQuery) const
    {
        return u"velquarin-code"_s + server.originText().mid(5) + pathAndQuery;
    }

    // Waits for the sheet to be visible, then finds the form in it. It throws where the tests
    // assert, because a fatal assertion can't be used in a function that returns a value;
    // GoogleTest reports the exception as a failure of the test.
    ChatFormWidget& openForm(ClientViewWidget& window) const
    {
        if (!waitUntil([&] { return window.sheetHost() && window.sheetHost()->isVisible(); }))
            throw std::runtime_error("no sheet");
        auto* form = window.sheetHost()->findChild<ChatFormWidget*>();
        if (!form)
            throw std::runtime_error("no chat form");
        return *form;
    }
};

// Follows one chat from creation to renaming. The steps build on each other: the filter and search
// must be cleared again before the new chat can be counted as the third row.
TEST_F(ClientViewWidgetTest, SignsInListsFiltersCreatesAndRenamesAChat)
{
    ClientViewWidget& window = signInAndActivate();
    EXPECT_EQ(listed(), (QStringList{u"Plan the trip"_s, u"Budget"_s}));
    EXPECT_EQ(find<QLabel>(u"conversation-scope"_s).text(), u"Conversations"_s);
    EXPECT_TRUE(find(u"choose-chat"_s).isVisible());
    saveScreenshot(mainWindow(), u"main-window"_s);

    auto& filter = find<QComboBox>(u"chat-filter"_s);
    const int needsYou = filter.findText(u"Needs you"_s);
    filter.setCurrentIndex(needsYou);
    // setCurrentIndex doesn't emit activated, which Qt keeps for a choice made by the user, so the
    // signal is sent by hand.
    Q_EMIT filter.activated(needsYou);
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{u"Budget"_s}; }));
    EXPECT_EQ(find<QLabel>(u"conversation-scope"_s).text(), u"Needs you"_s);

    // The search works on top of the filter still in force: "trip" matches only "Plan the trip",
    // which is idle and so already filtered out, and nothing is left.
    type(find<QLineEdit>(u"search-chats"_s), u"trip"_s);
    // The list empties before the empty-state line is shown; wait for both.
    EXPECT_TRUE(waitUntil([&] { return listed().isEmpty() && find(u"no-chats"_s).isVisible(); }));
    find<QAbstractButton>(u"show-all"_s).click();
    ASSERT_TRUE(waitUntil([&] { return listed().size() == 2; }));
    // Showing all has to clear the search text too, not just the filter; otherwise the field would
    // claim a search that no longer applies.
    EXPECT_TRUE(find<QLineEdit>(u"search-chats"_s).text().isEmpty());

    // The reply to the creation puts the chat in the list, and the one after it answers the
    // request for its history, since a new chat is opened at once.
    server.on("POST", u"/api/chats",
              FakeReply::json(200, QJsonObject{{u"chat"_s, chat(u"c3"_s, u"Fresh"_s, u"idle"_s,
                                                                u"2026-03-03"_s)}}));
    server.on("GET", u"/api/chats/c3",
              FakeReply::json(200, QJsonObject{{u"chat"_s, chat(u"c3"_s, u"Fresh"_s, u"idle"_s,
                                                                u"2026-03-03"_s)},
                                               {u"messages"_s, QJsonArray()}}));
    find<QAbstractButton>(u"new-chat"_s).click();
    ChatFormWidget& created = openForm(window);
    EXPECT_EQ(created.form().mode(), ChatForm::Mode::newChat);
    // The account has a project named Trips, yet a new chat starts outside it.
    EXPECT_EQ(find<QComboBox>(u"form-project"_s).currentText(), u"Personal"_s);
    saveScreenshot(*window.sheetHost(), u"new-chat"_s);
    created.findChild<QAbstractButton*>(u"form-confirm"_s)->click();
    // The sheet closes and the row appears as results of the same reply, so both are awaited
    // before the state is checked.
    ASSERT_TRUE(waitUntil([&] { return !window.sheetHost() && listed().size() == 3; }));
    // Its date, 2026-03-03, is later than those of the other two chats.
    EXPECT_EQ(listed().first(), u"Fresh"_s);
    EXPECT_EQ(window.view().workspace().openChat().selected(), u"c3"_s);
    EXPECT_TRUE(find(u"conversation-view"_s).isVisible());
    // The untouched form sends neither a title nor a project nor a model. Taking the last request
    // also relies on the list not being fetched again after the creation.
    EXPECT_EQ(
        server.requestsTo(u"/api/chats").last().json(),
        (QJsonObject{{u"mode"_s, u"chat"_s}, {u"harness"_s, u"pi"_s}, {u"memoryEnabled"_s, true}}));

    server.on("PATCH", u"/api/chats/c3",
              FakeReply::json(200, QJsonObject{{u"chat"_s, chat(u"c3"_s, u"Renamed"_s, u"idle"_s,
                                                                u"2026-03-03"_s)}}));
    auto& sidebar = find<SidebarWidget>(u"sidebar"_s);
    // The menu is built directly for the first chat, c3, without a click; the sidebar is passed as
    // its parent.
    QMenu* menu = sidebar.rowMenu(window.view().workspace().chatList().chats().first(), &sidebar);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries.append(action->text());
    EXPECT_EQ(entries, (QStringList{u"Pin"_s, u"Chat settings"_s, u"Delete"_s}));
    // Index 1 is "Chat settings", as the check of the entries' order above establishes.
    menu->actions().at(1)->trigger();
    ChatFormWidget& settings = openForm(window);
    EXPECT_EQ(settings.form().mode(), ChatForm::Mode::settings);
    auto* name = settings.findChild<QLineEdit*>(u"form-name"_s);
    // Without the selection the typed letters would be added to "Fresh" instead of replacing it.
    name->selectAll();
    type(*name, u"Renamed"_s);
    settings.findChild<QAbstractButton*>(u"form-confirm"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return !window.sheetHost() && listed().first() == u"Renamed"_s; }));
    // Only the field that changed is sent, so saving the settings can't overwrite others with
    // stale values.
    EXPECT_EQ(server.requestsTo(u"/api/chats/c3").last().json(),
              (QJsonObject{{u"title"_s, u"Renamed"_s}}));
    saveScreenshot(mainWindow(), u"main-window-renamed"_s);
}

// Goes through the view's row action, as the menu entry does, and follows the question to the
// removed row.
TEST_F(ClientViewWidgetTest, DeletingAsksWithTheChatsName)
{
    ClientViewWidget& window = signInAndActivate();
    server.on("DELETE", u"/api/chats/c2", FakeReply::json(200, QJsonObject{}));
    window.view().perform(RowMenu::remove, window.view().workspace().chatList().chats().at(1));
    // Looked up without waiting: the question has to exist as soon as perform returns.
    auto* question = mainWindow().findChild<QMessageBox*>(u"delete-question"_s);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), u"Delete conversation?"_s);
    EXPECT_EQ(asRead(question->informativeText()),
              u"Delete \u201CBudget\u201D and any workspace files owned by this chat? This "
              u"cannot be undone."_s);
    expectSafeConfirmation(*question, u"confirm-delete"_s);
    question->findChild<QAbstractButton*>(u"confirm-delete"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return listed() == QStringList{u"Plan the trip"_s}; }));
    // The pending deletion has to be cleared after the answer, or the view would still hold a
    // question for a chat that is gone.
    EXPECT_EQ(window.view().deletion(), std::nullopt);
}

TEST_F(ClientViewWidgetTest, ALinkFromAnotherServerShowsTheErrorAlert)
{
    ClientViewWidget& window = signInAndActivate();
    // The path has the same form as the link that opens a sheet in the next test, so it is the
    // host that gets this one refused.
    app.open(
        {QUrl(u"velquarin-code://elsewhere.example/c/0b6f7d3e-1c2a-4f5b-9d8e-7a6b5c4d3e2f"_s)});
    ASSERT_TRUE(waitUntil(
        [&] { return mainWindow().findChild<QMessageBox*>(u"error-alert"_s) != nullptr; }));
    auto* alert = mainWindow().findChild<QMessageBox*>(u"error-alert"_s);
    EXPECT_EQ(alert->text(), u"Use a chat or draft link from your signed-in server."_s);
    EXPECT_EQ(alert->windowTitle(), u"Velquarin Voda"_s);
    EXPECT_EQ(window.sheetHost(), nullptr);
    // The refused link must not stay pending, where it could be taken up again later.
    EXPECT_EQ(app.root().incoming(), std::nullopt);
    alert->button(QMessageBox::Ok)->click();
    EXPECT_EQ(window.view().workspace().alerts().error(), std::nullopt);
}

// A link given at launch is judged as written, as the open-link sheet judges it.
TEST_F(ClientViewWidgetTest, ALaunchArgumentIsCheckedAsWritten)
{
    ClientViewWidget& window = signInAndActivate();
    const QString refused = u"Use a chat or draft link from your signed-in server."_s;
    // The links are kept as plain strings, because a QUrl made here would already have parsed them
    // and the spelling under test could be lost.
    const struct
    {
        const char* name;
        QString argument;
        QString alert;
    } cases[] = {
        // Refused when pasted into the open-link sheet, so refused from outside too.
        {"an escaped digit in the chat's id",
         appLink(u"/c/%33f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s), refused},
        {"a raw space", appLink(u"/new?q=plan a picnic"_s), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(LaunchArguments::urls({c.argument}, QDir::currentPath()));
        // The pointer turns null when the box is deleted, which the end of the round relies on.
        QPointer<QMessageBox> alert;
        ASSERT_TRUE(waitUntil([&] {
            alert = mainWindow().findChild<QMessageBox*>(u"error-alert"_s);
            return alert && alert->isVisible();
        }));
        EXPECT_EQ(alert->text(), c.alert);
        EXPECT_EQ(window.sheetHost(), nullptr);
        alert->button(QMessageBox::Ok)->click();
        // Deletes the answered alert now. If it lingered, the next round could find it and take it
        // for its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(alert);
    }
    // The escape %33 stands for the digit 3, so decoding before the check would have turned the
    // refused link into a request for this chat.
    EXPECT_TRUE(server.requestsTo(u"/api/chats/3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s).isEmpty());

    // The same link as a person writes it opens the sheet.
    app.open(LaunchArguments::urls({appLink(u"/c/3f2a1b4c-5d6e-4f70-8a9b-0c1d2e3f4a5b"_s)},
                                   QDir::currentPath()));
    ASSERT_TRUE(waitUntil([&] { return window.sheetHost() && window.sheetHost()->isVisible(); }));
    // A link to an existing chat offers to open it, whereas a /new link offers link-create, as the
    // next test uses.
    EXPECT_TRUE(window.sheetHost()->findChild<QPushButton*>(u"link-open"_s)->isVisible());
}

// Holds back the server's reply to keep the creation unfinished, tries to close the sheet, then
// lets the reply through and checks that the draft reached the new chat.
TEST_F(ClientViewWidgetTest, TheOpenLinkSheetStaysWhileItsChatIsBeingCreated)
{
    ClientViewWidget& window = signInAndActivate();
    server.on("POST", u"/api/chats",
              FakeReply::json(200, QJsonObject{{u"chat"_s, QJsonObject{{u"id"_s, u"c9"_s},
                                                                       {u"title"_s, u"Picnic"_s}}}})
                  .held());
    app.open({QUrl(appLink(u"/new?q=Plan%20a%20picnic"_s))});
    ASSERT_TRUE(waitUntil([&] { return window.sheetHost() && window.sheetHost()->isVisible(); }));
    SheetHost* sheet = window.sheetHost();
    sheet->findChild<QPushButton*>(u"link-create"_s)->click();
    // The list is fetched from the same path with GET, so the method has to be checked to know
    // that the creation is under way.
    ASSERT_TRUE(waitUntil([&] {
        const QList<FakeRequest> sent = server.requestsTo(u"/api/chats"_s);
        return std::any_of(sent.begin(), sent.end(),
                           [](const FakeRequest& request) { return request.method == "POST"; });
    }));

    // Neither Escape nor the window's close button leaves the new chat without its draft.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent runs the handler at once, so a sheet that gave in to Escape would show it in the
    // checks below.
    QApplication::sendEvent(sheet, &escape);
    // QWidget::close returns false when the close event is refused.
    EXPECT_FALSE(sheet->close());
    ASSERT_EQ(window.sheetHost(), sheet);
    EXPECT_TRUE(sheet->isVisible());

    server.release(u"/api/chats"_s);
    Workspace& workspace = window.view().workspace();
    ASSERT_TRUE(waitUntil([&] { return workspace.openChat().selected() == u"c9"_s; }));
    // The draft is stored under the id the server gave, with the link's %20 decoded to spaces.
    EXPECT_EQ(workspace.drafts().entries().value(u"c9"_s).text, u"Plan a picnic"_s);
    EXPECT_EQ(window.sheetHost(), nullptr);
}

// An error raised while a sheet is open is shown over that sheet, which has the keyboard again
// once the alert is gone: Escape then closes the sheet.
TEST_F(ClientViewWidgetTest, AnErrorOverASheetGivesTheKeyboardBackToTheSheet)
{
    ClientViewWidget& window = signInAndActivate();
    window.view().setSheet(Sheet(u"tools"_s));
    SheetHost* sheet = window.sheetHost();
    ASSERT_TRUE(sheet);
    // The sheet must be the active window before the error is raised, since the alert goes over
    // the window in front.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    window.view().workspace().alerts().showError(u"The server is busy."_s);
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        alert = sheet->findChild<QMessageBox*>(u"error-alert"_s);
        return alert && alert->isVisible();
    }));
    // findChild searches all levels, so the direct parent is checked separately.
    EXPECT_EQ(alert->parentWidget(), sheet);
    alert->button(QMessageBox::Ok)->click();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes wherever the keyboard is, not to the sheet by name. If the focus had stayed with
    // the main window, the sheet would remain open and the next check would fail.
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow(),
                            &escape);
    EXPECT_FALSE(sheet->isVisible());
}

// A sheet that goes while its error alert is up takes the alert along unanswered: the error is
// shown again, over the window then in front.
TEST_F(ClientViewWidgetTest, AnErrorOverASheetThatGoesIsShownAgainOverTheWindow)
{
    ClientViewWidget& window = signInAndActivate();
    window.view().setSheet(Sheet(u"tools"_s));
    // A guarded pointer, because the test has to see the sheet being deleted.
    const QPointer<SheetHost> sheet = window.sheetHost();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == sheet; }));
    window.view().workspace().alerts().showError(u"The server is busy."_s);
    ASSERT_TRUE(waitUntil([&] {
        auto* alert = sheet->findChild<QMessageBox*>(u"error-alert"_s);
        return alert && alert->isVisible();
    }));

    window.view().setSheet(std::nullopt);
    // Carries out the deferred deletion now. The alert is the sheet's child and is destroyed with
    // it, before anybody has pressed Ok.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(sheet);
    QMessageBox* again = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        again = mainWindow().findChild<QMessageBox*>(u"error-alert"_s);
        return again && again->isVisible();
    }));
    // The search from the main window would also reach an alert deeper down, so the parent shows
    // that this one belongs to the window itself.
    EXPECT_EQ(again->parentWidget(), &mainWindow());
    EXPECT_EQ(again->text(), u"The server is busy."_s);
    again->button(QMessageBox::Ok)->click();
    // The error is cleared by the answer; losing the first box didn't count as one.
    EXPECT_EQ(window.view().workspace().alerts().error(), std::nullopt);
}

// Asks for the question through the view, confirms it and waits until the root shows the sign-in
// form again.
TEST_F(ClientViewWidgetTest, SigningOutAsksThenLeavesForTheForm)
{
    ClientViewWidget& window = signInAndActivate();
    window.view().setLogoutPrompt(true);
    auto* question = mainWindow().findChild<QMessageBox*>(u"sign-out-question"_s);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), u"Sign out of this account?"_s);
    expectSafeConfirmation(*question, u"confirm-sign-out"_s);
    question->findChild<QAbstractButton*>(u"confirm-sign-out"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return app.root().screen() == AccountView::Screen::form; }));
}

// Raises the notice directly in the workspace, so no server message is needed. The bar follows
// within the call, both when it appears and when its chat is opened, and the checks therefore
// don't wait.
TEST_F(ClientViewWidgetTest, TheNoticeBarOpensItsChat)
{
    ClientViewWidget& window = signInAndActivate();
    Workspace& workspace = window.view().workspace();
    auto& bar = find(u"notice-bar"_s);
    EXPECT_TRUE(bar.isHidden());
    workspace.alerts().showNotice(u"c2"_s, ChatNotice::waiting);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(find<QAbstractButton>(u"notice-open"_s).text(),
              u"A conversation needs your input."_s);
    saveScreenshot(mainWindow(), u"notice-bar"_s);
    find<QAbstractButton>(u"notice-open"_s).click();
    EXPECT_TRUE(bar.isHidden());
    EXPECT_EQ(workspace.openChat().selected(), u"c2"_s);
    EXPECT_EQ(workspace.alerts().notice(), std::nullopt);
}

TEST_F(ClientViewWidgetTest, AChatClickedInTheListShowsItsHistory)
{
    // The timestamps 1 and 2 are what the names of the expected rows end in.
    server.on("GET", u"/api/chats/c1",
              FakeReply::json(
                  200, QJsonObject{{u"chat"_s,
                                    chat(u"c1"_s, u"Plan the trip"_s, u"idle"_s, u"2026-03-02"_s)},
                                   {u"messages"_s,
                                    QJsonArray{entry(u"user"_s, u"When do we leave?"_s, 1),
                                               entry(u"assistant"_s, u"Friday at eight."_s, 2)}}}));
    server.websocket(u"/api/ws");
    ClientViewWidget& window = signInAndActivate();

    click(find<QListWidget>(u"chat-list"_s), 0);
    EXPECT_EQ(window.view().workspace().openChat().selected(), u"c1"_s);
    ASSERT_TRUE(find(u"conversation-view"_s).isVisible());
    EXPECT_TRUE(waitUntil([&] {
        const QStringList rows = transcriptRows(mainWindow());
        return rows.contains(u"post:user:1"_s) && rows.contains(u"post:assistant:2"_s);
    })) << transcriptRows(mainWindow()).join(u' ').toStdString();
    // The placeholder for a chat without messages has to be gone once there are posts.
    EXPECT_FALSE(transcriptRows(mainWindow()).contains(u"empty"_s));
}

// Row 1 is not selected beforehand, so any selection after the click would come from the right
// button.
TEST_F(ClientViewWidgetTest, ARightClickOnAChatOpensItsMenuWithoutOpeningIt)
{
    ClientViewWidget& window = signInAndActivate();
    click(find<QListWidget>(u"chat-list"_s), 1, Qt::RightButton);
    EXPECT_EQ(window.view().workspace().openChat().selected(), std::nullopt);
    // The menu has to be open while the test goes on, so it must be shown without blocking. It is
    // closed at the end to keep the popup from catching later tests' input.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->actions().isEmpty());
    menu->close();
}

TEST_F(ClientViewWidgetTest, LongTitlesKeepToTheirLinesAndTheFailureLineIsShown)
{
    const QString longTitle = u"Compare the quarterly travel budgets of every team and write a "
                              u"summary of where the money went and what to change next year"_s;
    // Takes the title key out altogether, leaving the last message as text for the row. Its line
    // breaks and blank line would upset the row if they were drawn as they are.
    QJsonObject untitled = chat(u"c2"_s, QString(), u"failed"_s, u"2026-03-01"_s);
    untitled.remove(u"title"_s);
    untitled.insert(u"lastMessage"_s, u"First line\n\nsecond line\nthird line"_s);
    untitled.insert(u"lastError"_s, u"The model is unavailable."_s);
    server.on("GET", u"/api/chats",
              FakeReply::json(
                  200, QJsonObject{{u"chats"_s,
                                    QJsonArray{chat(u"c1"_s, longTitle, u"idle"_s, u"2026-03-02"_s),
                                               untitled}}}));
    // Both chats are opened later in the test, so each needs a reply of its own; the one for c2
    // carries the error again.
    for (const QString& id : {u"c1"_s, u"c2"_s})
        server.on("GET", u"/api/chats/"_s + id,
                  FakeReply::json(
                      200, QJsonObject{{u"chat"_s, id == u"c1"_s ? chat(id, longTitle, u"idle"_s,
                                                                        u"2026-03-02"_s)
                                                                 : untitled},
                                       {u"messages"_s, QJsonArray{}}}));
    server.websocket(u"/api/ws");
    signInAndActivate();
    saveScreenshot(mainWindow(), u"main-window-default"_s);

    auto& list = find<QListWidget>(u"chat-list"_s);
    QList<int> heights;
    for (int row = 0; row < list.count(); ++row) {
        auto* title = list.itemWidget(list.item(row))->findChild<ClampedLabel*>(u"chat-title"_s);
        ASSERT_NE(title, nullptr);
        // Asks the label for the lines it makes at its present width, which is the text as drawn
        // and not as stored.
        const QStringList lines = title->linesFor(title->contentsRect().width());
        EXPECT_LE(lines.size(), 2) << lines.join(u'|').toStdString();
        for (const QString& line : lines)
            EXPECT_FALSE(line.contains(u'\n') || line.trimmed().isEmpty());
        heights.append(list.visualItemRect(list.item(row)).height());
    }
    // Rows keep one height whether the title fills its lines or not, and whether or not the chat
    // has failed.
    EXPECT_EQ(heights.first(), heights.last());

    // Opening c2, which has no messages, has to show its lastError as a row in the transcript.
    click(list, 1);
    EXPECT_TRUE(waitUntil([&] { return transcriptRows(mainWindow()).contains(u"error"_s); }));
    saveScreenshot(mainWindow(), u"main-window-failure-line"_s);

    click(list, 0);
    ClampedLabel* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Several labels can carry this name at once, so the one that is visible and already shows
        // the long title is picked.
        for (auto* title : mainWindow().findChildren<ClampedLabel*>(u"conversation-title"_s))
            if (title->isVisible() && title->text() == longTitle)
                shown = title;
        return shown != nullptr;
    }));
    ClampedLabel& header = *shown;
    const QStringList headerLines = header.linesFor(header.contentsRect().width());
    // The same title that may take two lines in the list is held to one in the header, cut with an
    // ellipsis. The height check then makes sure that no room for a second line is left.
    ASSERT_EQ(headerLines.size(), 1);
    EXPECT_TRUE(headerLines.first().endsWith(u'\u2026'));
    EXPECT_LT(header.height(), 2 * header.fontMetrics().lineSpacing());
    saveScreenshot(mainWindow(), u"main-window-long-title"_s);

    // At the smallest size the sidebar scrolls as one list with room for several chats.
    mainWindow().resize(mainWindow().minimumSize().expandedTo(QSize(720, 520)));
    QApplication::processEvents();
    auto& sidebar = find<QScrollArea>(u"sidebar-scroll"_s);
    EXPECT_TRUE(sidebar.widget()->isAncestorOf(&list));
    EXPECT_TRUE(sidebar.widget()->isAncestorOf(&find(u"projects-section"_s)));
    // With its own scroll bar off, the list leaves scrolling to the area around it, which moves
    // chats and projects together.
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Asks for more than two and a half rows: with rows 60 pixels high the viewport must be taller
    // than 150.
    EXPECT_GT(sidebar.viewport()->height(), 5 * heights.first() / 2);
    saveScreenshot(mainWindow(), u"main-window-minimum"_s);
}

// Leaves the window in two ways and comes back each time. Leaving has to save the drafts and drop
// the live connection; returning has to make the view active and connect again.
TEST_F(ClientViewWidgetTest, TheWindowIsInTheBackgroundWhileTheMainWindowIsClosedOrMinimised)
{
    FakeSocketEndpoint* feed = server.websocket(u"/api/ws");
    // Closing hides the window where the tray holds the application's icon.
    tray = true;
    ClientViewWidget& window = signInAndActivate();
    ASSERT_TRUE(feed->waitForClients(1));
    Workspace& workspace = window.view().workspace();
    workspace.drafts().keep(true);

    // Each way of leaving is paired with its own way back, since a minimised window needs
    // showNormal to be restored.
    const struct
    {
        const char* name;
        std::function<void(QWidget&)> leave;
        std::function<void(QWidget&)> back;
    } ways[] = {
        {"closed", [](QWidget& main) { main.close(); },
         [](QWidget& main) {
             main.show();
         }},
        {"minimised", [](QWidget& main) { main.showMinimized(); },
         [](QWidget& main) {
             main.showNormal();
         }},
    };
    // Counts the connections so far, the one from sign-in included: the endpoint must have seen 2
    // after the first round and 3 after the second.
    int connections = 1;
    for (const auto& way : ways) {
        // Uses the way's name as text so that the draft really changes in both rounds and is dirty
        // again.
        workspace.drafts().change(u"c1"_s, [&](PromptDraft& draft) {
            draft.updateText(QString::fromLatin1(way.name), {});
        });
        ASSERT_TRUE(workspace.drafts().dirty());
        way.leave(mainWindow());
        EXPECT_EQ(window.view().phase(), ClientView::Phase::background) << way.name;
        // Checked without waiting, so a save that merely happens after a delay would fail here.
        EXPECT_FALSE(workspace.drafts().dirty()) << way.name << ": the drafts were saved at once";
        EXPECT_TRUE(feed->lastClient()->waitForDisconnected()) << way.name;

        way.back(mainWindow());
        mainWindow().activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.view().phase() == ClientView::Phase::active; }))
            << way.name;
        EXPECT_TRUE(feed->waitForClients(++connections)) << way.name;
    }
}

// The page's own Done button has to reach the view: the sheet is cleared there as well as on
// screen, and the preferred column moves from the sidebar to the detail.
TEST_F(ClientViewWidgetTest, ScreensCloseTheirSheetThroughTheWindow)
{
    ClientViewWidget& window = signInAndActivate();
    ASSERT_EQ(window.view().column(), ClientView::Column::sidebar);
    window.view().setSheet(Sheet(u"tools"_s));
    ASSERT_TRUE(waitUntil([&] { return window.sheetHost() && window.sheetHost()->isVisible(); }));
    window.sheetHost()->findChild<QAbstractButton*>(u"tools-done"_s)->click();
    EXPECT_TRUE(waitUntil([&] { return !window.sheetHost(); }));
    EXPECT_EQ(window.view().sheet(), std::nullopt);
    EXPECT_EQ(window.view().column(), ClientView::Column::detail);
}

// The desktop lists a sheet by its window title and a screen reader reads it as the dialog's
// name: each is the page's title, never the application's name.
TEST_F(ClientViewWidgetTest, EverySheetIsNamedAfterItsPage)
{
    ClientViewWidget& window = signInAndActivate();
    // Asks Qt's accessibility interface for the name, which is what a screen reader gets and can
    // differ from the window title.
    const auto name = [](QWidget& sheet) {
        return QAccessible::queryAccessibleInterface(&sheet)->text(QAccessible::Name);
    };
    struct Case
    {
        Sheet sheet;
        QString title;
    };
    for (const Case& item :
         {Case{Sheet::newChat(std::nullopt), u"New chat"_s},
          Case{Sheet(u"project"_s), u"New project"_s}, Case{Sheet::openLink({}), u"Open link"_s},
          Case{Sheet(u"tools"_s), u"Tools"_s}, Case{Sheet(u"preferences"_s), u"Account settings"_s},
          Case{Sheet(u"projects"_s), u"Manage projects"_s},
          Case{Sheet(u"computers"_s), u"Computers"_s}, Case{Sheet(u"library"_s), u"My files"_s},
          Case{Sheet(u"team"_s), u"Team"_s}}) {
        window.view().setSheet(item.sheet);
        ASSERT_TRUE(waitUntil([&] {
            return window.sheetHost() && window.sheetHost()->isVisible();
        })) << item.sheet.kind().toStdString();
        EXPECT_EQ(window.sheetHost()->windowTitle(), item.title);
        EXPECT_EQ(name(*window.sheetHost()), item.title);
        window.view().setSheet(std::nullopt);
        // Waits until the old sheet is gone, so that the next round can't read the title of the
        // previous one.
        ASSERT_TRUE(waitUntil([&] { return !window.sheetHost(); }));
    }

    // A page pushed inside a sheet names it until the person goes back.
    window.view().setSheet(Sheet(u"tools"_s));
    ASSERT_TRUE(waitUntil([&] { return window.sheetHost() && window.sheetHost()->isVisible(); }));
    SheetHost& tools = *window.sheetHost();
    auto* row = tools.findChild<QPushButton*>(u"settings-api-keys"_s);
    ASSERT_NE(row, nullptr);
    // The row's text is read before the click, so the expected title follows the label and needs
    // no copy of it here.
    const QString pushed = row->text();
    row->click();
    EXPECT_EQ(tools.windowTitle(), pushed);
    EXPECT_EQ(name(tools), pushed);
    tools.findChild<QAbstractButton*>(u"tools-back"_s)->click();
    EXPECT_EQ(tools.windowTitle(), u"Tools"_s);
}

// Builds a second client view on the signed-in workspace, free of the main window's minimum size,
// and walks it between the sidebar and the detail before widening it.
TEST_F(ClientViewWidgetTest, TooNarrowForBothColumnsItShowsThePreferredOne)
{
    signInAndActivate();
    Workspace& workspace = mainWindow().findChild<ClientViewWidget*>()->view().workspace();
    // Declared before the view that is given it, so it is destroyed after that view.
    const ScreenRegistry screens;
    ClientViewWidget narrow(workspace,
                            ClientViewWidget::Root{[] { return std::optional<QUrl>(); }, [] {}, {}},
                            std::make_unique<FakeNetworkPath>(), screens);
    // One pixel below the width from which both columns fit.
    narrow.resize(ClientViewWidget::bothColumns - 1, 600);
    narrow.show();
    // A screen replaced a moment ago may linger until it is deleted.
    const auto shown = [&](const QString& name) {
        const QList<QWidget*> widgets = narrow.findChildren<QWidget*>(name);
        return std::any_of(widgets.cbegin(), widgets.cend(),
                           [](const QWidget* widget) { return widget->isVisible(); });
    };
    ASSERT_TRUE(waitUntil([&] { return shown(u"sidebar"_s); }));
    // The placeholder for choosing a chat belongs to the detail column, and the button back to the
    // sidebar has no purpose while the sidebar is showing.
    EXPECT_FALSE(shown(u"choose-chat"_s));
    EXPECT_FALSE(shown(u"show-sidebar"_s));

    auto* list = narrow.findChild<QListWidget*>(u"chat-list"_s);
    ASSERT_TRUE(waitUntil([&] { return list->count() == 2; }));
    click(*list, 1);
    EXPECT_EQ(narrow.view().column(), ClientView::Column::detail);
    EXPECT_TRUE(shown(u"conversation-view"_s));
    EXPECT_FALSE(shown(u"sidebar"_s));

    narrow.findChild<QAbstractButton*>(u"show-sidebar"_s)->click();
    EXPECT_EQ(narrow.view().column(), ClientView::Column::sidebar);
    EXPECT_TRUE(shown(u"sidebar"_s));
    EXPECT_FALSE(shown(u"conversation-view"_s));

    // Finishing with a chat brings the detail forward, although the sidebar was chosen just
    // before.
    narrow.view().finish(workspace.chatList().chats().first());
    EXPECT_TRUE(shown(u"conversation-view"_s));
    EXPECT_FALSE(shown(u"sidebar"_s));

    // The limit itself counts as wide enough, so both columns appear and the button back to the
    // sidebar goes away.
    narrow.resize(ClientViewWidget::bothColumns, 600);
    EXPECT_TRUE(waitUntil([&] { return shown(u"sidebar"_s) && shown(u"conversation-view"_s); }));
    EXPECT_FALSE(shown(u"show-sidebar"_s));
}

} // namespace
