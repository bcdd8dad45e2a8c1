/*
 * Signs in to a fake server and works the sidebar of the real main window, checking the cursor,
 * the open chat, the focus, accessible names, layout and colours. The fixture's constructor
 * prepares the server's replies, so they are in place before a test calls signInAndActivate. That
 * call returns once the window is active and every chat has a row, which the key helpers depend on
 * because keys go to whatever has the focus. Chat data is computed from the row index, so a test
 * can work out what a row should hold from its position.
 */
#include "app/kit/ApplicationPalette.h"
#include "app/kit/ClampedLabel.h"
#include "app/kit/Contrast.h"
#include "app/shell/SchemePalette.h"
#include "app/window/ClientViewWidget.h"
#include "app/workspace/Workspace.h"
#include "tests/app/SignedInLists.h"
#include "tests/app/UnreadableText.h"
#include "tests/app/window/MainWindowFixture.h"
#include "tests/support/HostileText.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/keys/Keystrokes.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

using namespace Qt::StringLiterals;

// Compiled with other tests of this folder as one unit: this file's own names stay its own.
namespace SidebarKeysTestLocal {

namespace {

// Keep this at 51 or below: `chat` writes 60 minus the index as the end of a timestamp, and from
// index 51 on that number has one digit and no longer sorts as text.
constexpr int chatCount = 34;

QString chatId(int index)
{
    // Counts from one and pads to two digits: index 0 gives "c01", index 33 gives "c34".
    return u"c%1"_s.arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Repeats every four rows: 0 is idle, 1 running, 2 needs_input, 3 error, 4 idle again.
QString status(int index)
{
    static const QString words[] = {u"idle"_s, u"running"_s, u"needs_input"_s, u"error"_s};
    return words[index % 4];
}

// The chat listed at `index`: newest first, so the list shows them in this order. The first
// has a title far longer than a row.
QJsonObject chat(int index)
{
    // The timestamps end in 60 for index 0 and fall to 27 for index 33, which keeps the list in
    // index order. Every fifth chat from index 1 is unread (1, 6, 11 and so on), a different cycle
    // from the status, so the two combine in different ways.
    return {{u"id"_s, chatId(index)},
            {u"title"_s, index == 0 ? HostileText::longTitle() : u"Chat %1"_s.arg(index + 1)},
            {u"status"_s, status(index)},
            {u"unread"_s, index % 5 == 1},
            {u"lastMessageAt"_s, u"2026-03-%1"_s.arg(60 - index)},
            {u"model"_s, u"m1"_s}};
}

// Where the widget is, in the coordinates of `area`'s viewport.
QRect within(const QWidget& widget, const QScrollArea& area)
{
    // The viewport must be an ancestor of the widget, as mapTo requires. A rectangle that reaches
    // outside the viewport's own rect is scrolled out or cut off.
    return QRect(widget.mapTo(area.viewport(), QPoint(0, 0)), widget.size());
}

// The signed-in main window of an account with 34 chats and two projects, one of them "R&D",
// driven by the keyboard alone.
class SidebarKeysTest : public MainWindowFixture
{
protected:
    SidebarKeysTest()
    {
        QJsonArray chats;
        // Each chat also gets a reply of its own, with no messages, for when a test opens it.
        for (int index = 0; index < chatCount; ++index) {
            chats.append(chat(index));
            server.on("GET", u"/api/chats/"_s + chatId(index),
                      FakeReply::json(200, QJsonObject{{u"chat"_s, chat(index)},
                                                       {u"messages"_s, QJsonArray()}}));
        }
        serveSignedInLists(server, chats);
        server.on(
            "GET", u"/api/projects",
            FakeReply::json(
                200, QJsonObject{
                         {u"projects"_s,
                          QJsonArray{QJsonObject{{u"id"_s, u"p1"_s},
                                                 {u"name"_s, HostileText::ampersand()}},
                                     QJsonObject{{u"id"_s, u"p2"_s}, {u"name"_s, u"Trips"_s}}}}}));
        server.websocket(u"/api/ws");
    }

    QListWidget& list() const { return find<QListWidget>(u"chat-list"_s); }
    // Usable only after signing in: until then there is no ClientViewWidget to find, and the
    // pointer is dereferenced unchecked.
    Workspace& workspace() const
    {
        return mainWindow().findChild<ClientViewWidget*>()->view().workspace();
    }

    // Signs in and brings the window to the front, where it lists the account's chats and takes
    // the keys.
    void signInAndActivate()
    {
        // The qualified name reaches the base method that this one hides; without it the lambda
        // would not fit. Activation is a request to the window system, so it is made again at each
        // check until the window is active and the list is full.
        MainWindowFixture::signInAndActivate([&] {
            mainWindow().activateWindow();
            return mainWindow().isActiveWindow() && list().count() == chatCount;
        });
    }

    // A keystroke as the window system delivers it, to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // Goes through the window's handle rather than to a widget, so Qt's own focus routing is
        // part of what is tested. Events are processed before returning, so callers can check the
        // outcome straight away.
        Keystrokes::press(*mainWindow().windowHandle(), key, modifiers);
        QApplication::processEvents();
    }

    void type(const QString& text) const
    {
        Keystrokes::type(*mainWindow().windowHandle(), text);
        QApplication::processEvents();
    }

    // Presses Tab until the widget named `name` has the focus.
    bool tabTo(const QString& name) const
    {
        // Looks before it presses, so a widget that already has the focus keeps it. The limit of
        // 80 makes a widget outside the tab order fail the test instead of looping forever.
        for (int step = 0; step < 80; ++step) {
            if (QApplication::focusWidget() && QApplication::focusWidget()->objectName() == name)
                return true;
            press(Qt::Key_Tab);
        }
        return false;
    }

    // An empty string stands for no open chat.
    QString openChat() const { return workspace().openChat().selected().value_or(QString()); }

    // The row under the list's cursor, once queued redraws are done.
    QString currentChat() const
    {
        QApplication::processEvents();
        const QListWidgetItem* current = list().currentItem();
        // With no current row the result is empty, which equals no chat's id.
        return current ? current->data(Qt::UserRole).toString() : QString();
    }

    // True only when the whole row lies inside the sidebar's scroll area; a partly visible row
    // does not count. The item must have a row widget. The const_cast is there because itemWidget
    // takes a non-const pointer.
    bool shown(const QListWidgetItem& item) const
    {
        auto& area = find<QScrollArea>(u"sidebar-scroll"_s);
        const QRect row = within(*list().itemWidget(const_cast<QListWidgetItem*>(&item)), area);
        return area.viewport()->rect().contains(row);
    }
};

TEST_F(SidebarKeysTest, TheArrowKeysWalkEveryChatAndReturnOrSpaceOpensOne)
{
    signInAndActivate();
    ASSERT_TRUE(tabTo(u"chat-list"_s));
    EXPECT_EQ(currentChat(), chatId(0));
    // After n presses the cursor must be on index n, so 33 presses reach "c34". The assertion
    // stops at the first wrong step, since every later one would fail too.
    for (int step = 1; step < chatCount; ++step) {
        press(Qt::Key_Down);
        ASSERT_EQ(currentChat(), chatId(step)) << "after " << step << " presses of Down";
        EXPECT_TRUE(shown(*list().currentItem())) << chatId(step).toStdString();
    }
    EXPECT_EQ(openChat(), QString()) << "walking opens nothing";
    saveScreenshot(mainWindow(), u"sidebar-walked-to-the-last-chat"_s);

    press(Qt::Key_Return);
    EXPECT_EQ(openChat(), chatId(chatCount - 1));
    ASSERT_TRUE(waitUntil([&] { return find(u"conversation-view"_s).isVisible(); }));
    // The focus has to stay in the list, or the Up keys that follow would go to the conversation.
    EXPECT_EQ(QApplication::focusWidget(), &list());
    EXPECT_EQ(currentChat(), chatId(chatCount - 1)) << "opening keeps the cursor";

    // The cursor and the open chat now part: two presses move the cursor from "c34" to "c32" while
    // "c34" stays open, until Space opens the row under the cursor.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(currentChat(), chatId(chatCount - 3));
    EXPECT_EQ(openChat(), chatId(chatCount - 1));
    press(Qt::Key_Space);
    EXPECT_EQ(openChat(), chatId(chatCount - 3));
    EXPECT_EQ(currentChat(), chatId(chatCount - 3));
    // The selection must have moved to the newly opened chat, not grown to include it.
    ASSERT_EQ(list().selectedItems().size(), 1);
    EXPECT_EQ(list().selectedItems().first()->data(Qt::UserRole).toString(), chatId(chatCount - 3));

    press(Qt::Key_Home);
    EXPECT_EQ(currentChat(), chatId(0));
    EXPECT_TRUE(shown(*list().currentItem()));
    // The same separation at the top of the list: "c01" stays open when Down moves the cursor on
    // to "c02".
    press(Qt::Key_Return);
    EXPECT_EQ(openChat(), chatId(0));
    press(Qt::Key_Down);
    EXPECT_EQ(currentChat(), chatId(1));
    EXPECT_EQ(openChat(), chatId(0));
}

TEST_F(SidebarKeysTest, TypingInTheComposerChangesItsRowInPlace)
{
    signInAndActivate();
    ASSERT_TRUE(tabTo(u"chat-list"_s));
    press(Qt::Key_Return);
    ASSERT_EQ(openChat(), chatId(0));
    // A QPointer turns null when its widget is destroyed. A row that was rebuilt is therefore
    // noticed even if the new widget happens to get the old address.
    QList<QPointer<QWidget>> rows;
    for (int index = 0; index < list().count(); ++index)
        rows.append(list().itemWidget(list().item(index)));

    ASSERT_TRUE(tabTo(u"composer"_s));
    type(u"Hi"_s);
    QWidget* row = rows.first();
    ASSERT_TRUE(row);
    // The draft mark shows that the typed text has reached the row. Comparing the widgets before
    // that could pass merely because nothing had been updated yet.
    ASSERT_TRUE(waitUntil([&] { return row->findChild<QWidget*>(u"chat-draft"_s)->isVisible(); }));
    for (int index = 0; index < list().count(); ++index)
        EXPECT_EQ(list().itemWidget(list().item(index)), rows.at(index).data()) << index;
    EXPECT_EQ(currentChat(), chatId(0));
}

TEST_F(SidebarKeysTest, EachChatRowReadsItsTitleStatusAndUnreadState)
{
    signInAndActivate();
    // Reads the name through the accessibility interface, as a screen reader would get it, not
    // from the widget's text.
    const auto name = [](QWidget& widget) {
        return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(list()).toStdString(), "Conversations");
    // On a Linux desktop a picker is named by its value and labelled by its label.
    const auto labels = QAccessible::queryAccessibleInterface(&find(u"chat-filter"_s))
                            ->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.first().first->text(QAccessible::Name).toStdString(), "Show");
    EXPECT_EQ(name(find(u"search-chats"_s)).toStdString(), "Search chats");
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&list());
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->childCount(), chatCount);
    for (int index = 0; index < chatCount; ++index) {
        QString expected = index == 0 ? HostileText::longTitle() : u"Chat %1"_s.arg(index + 1);
        // The spoken words differ from the server's: idle adds nothing and needs_input reads
        // "Needs you". Index 1 gives "Chat 2, running, Unread", index 3 "Chat 4, error", and index
        // 11 "Chat 12, error, Unread".
        static const QString words[] = {QString(), u"running"_s, u"Needs you"_s, u"error"_s};
        if (!words[index % 4].isEmpty())
            expected += u", "_s + words[index % 4];
        if (index % 5 == 1)
            expected += u", Unread"_s;
        QAccessibleInterface* item = shown->child(index);
        ASSERT_TRUE(item) << index;
        EXPECT_EQ(item->role(), QAccessible::ListItem) << index;
        EXPECT_EQ(item->text(QAccessible::Name), expected) << index;
    }
}

TEST_F(SidebarKeysTest, OneLongTitleLeavesEveryRowsStatusInSight)
{
    signInAndActivate();
    saveScreenshot(mainWindow(), u"sidebar-long-title"_s);
    auto& area = find<QScrollArea>(u"sidebar-scroll"_s);
    const QRect sight = area.viewport()->rect();
    // Eight rows cover the long title and each of the four statuses twice.
    for (int index = 0; index < 8; ++index) {
        QWidget* row = list().itemWidget(list().item(index));
        SCOPED_TRACE(index);
        EXPECT_LE(within(*row, area).right(), sight.right());
        auto* title = row->findChild<ClampedLabel*>(u"chat-title"_s);
        EXPECT_LE(within(*title, area).right(), sight.right());
        auto* status = row->findChild<QLabel*>(u"chat-status"_s);
        // A label without text has nothing that could be cut off.
        if (status->text().isEmpty())
            continue;
        EXPECT_TRUE(status->isVisible());
        EXPECT_GE(within(*status, area).left(), sight.left());
        EXPECT_LE(within(*status, area).right(), sight.right());
        // Being inside the viewport is not enough, as a layout can squeeze a label below the width
        // its text needs.
        EXPECT_GE(status->width(), status->sizeHint().width()) << "the status shown whole";
    }
    auto* title = list().itemWidget(list().item(0))->findChild<ClampedLabel*>(u"chat-title"_s);
    // The title is wrapped at the width it really has in the row. It must fill exactly two lines,
    // the second ending in an ellipsis where the rest was cut.
    const QStringList lines = title->linesFor(title->contentsRect().width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(u'\u2026')) << lines.last().toStdString();
}

TEST_F(SidebarKeysTest, AProjectRowShowsItsNameAsWrittenAndKeepsTheFocusWhenChosen)
{
    signInAndActivate();
    auto& named = find<QPushButton>(u"filter-project-p1"_s);
    // A button takes a single "&" as the mark of a shortcut key and does not draw it, so the
    // button's text needs care that the accessible name does not: that one must equal the name as
    // written.
    EXPECT_FALSE(HostileText::losesAmpersand(named.text())) << named.text().toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&named)->text(QAccessible::Name),
              HostileText::ampersand());

    ASSERT_TRUE(tabTo(u"filter-project-p1"_s));
    press(Qt::Key_Space);
    // Waits for the view's state and for the mark in the sidebar, since a changed view alone does
    // not prove that the rows were redrawn.
    ASSERT_TRUE(waitUntil([&] {
        return workspace().chatList().projects().size() == 2 &&
               mainWindow().findChild<ClientViewWidget*>()->view().project() == u"p1"_s &&
               mainWindow().findChild<QWidget*>(u"project-chosen"_s);
    }));
    QApplication::processEvents();
    // Choosing a project replaces its row, so the focused widget is fetched afresh and `named` is
    // not used again. The object name and the mark inside it show that the new row took over the
    // focus.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->objectName().toStdString(), "filter-project-p1");
    EXPECT_TRUE(focused->findChild<QWidget*>(u"project-chosen"_s)) << "the replacement row";
    saveScreenshot(mainWindow(), u"sidebar-project-chosen"_s);
    // The tab order must also survive the replacement, with the second project next in line.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "filter-project-p2");
}

TEST_F(SidebarKeysTest, WithALargeFontTheNarrowestSidebarKeepsItsRowsWholeAndStill)
{
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 1.5);
    QApplication::setFont(large);
    // The font belongs to the whole application and would carry over into later tests. The guard
    // puts it back even when a failed ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] { QApplication::setFont(normal); });
    signInAndActivate();
    auto& split = *mainWindow().findChild<QSplitter*>();
    // Offers the first pane no width at all, which pushes the sidebar down to the narrowest the
    // splitter allows.
    split.setSizes({0, split.width()});
    QApplication::processEvents();
    auto& area = find<QScrollArea>(u"sidebar-scroll"_s);
    saveScreenshot(mainWindow(), u"sidebar-large-font"_s);
    // A maximum of 0 means there is nothing to scroll to sideways.
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0) << "the sidebar is as wide as its content";
    const QRect sight = area.viewport()->rect();
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        QWidget* row = list().itemWidget(list().item(index));
        EXPECT_GE(row->height(), row->sizeHint().height());
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // Hidden labels take no part in the layout, so their geometry says nothing.
            if (label->isVisible()) {
                EXPECT_TRUE(row->rect().contains(label->geometry()))
                    << label->objectName().toStdString();
            }
        }
        EXPECT_LE(within(*row, area).right(), sight.right());
    }

    ASSERT_TRUE(tabTo(u"chat-list"_s));
    // Twelve presses move the cursor to the thirteenth chat. Bringing that row into view may
    // scroll the sidebar down but must not shift it sideways.
    for (int step = 0; step < 12; ++step)
        press(Qt::Key_Down);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list().horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(shown(*list().currentItem()));
    saveScreenshot(mainWindow(), u"sidebar-large-font-walked"_s);
}

// Dark then light then dark again, each after the sidebar was made in another scheme: every line
// of it reads at the readable ratio, the open chat's lines on the selection too.
TEST_F(SidebarKeysTest, TheSidebarReadsInEitherSchemeAfterEverySwitch)
{
    // These replies have to be registered before signing in, so that the sidebar also shows the
    // computers part and its text is checked too.
    server.on("GET", u"/api/voda/status", FakeReply::json(200, QJsonObject{{u"enabled"_s, true}}));
    server.on("GET", u"/api/voda/devices",
              FakeReply::json(
                  200, QJsonObject{{u"devices"_s, QJsonArray{QJsonObject{{u"id"_s, u"d1"_s},
                                                                         {u"name"_s, u"Studio"_s},
                                                                         {u"online"_s, true}}}}}));
    server.on("GET", u"/api/voda/workspaces",
              FakeReply::json(200, QJsonObject{{u"workspaces"_s, QJsonArray()}}));
    server.on("GET", u"/api/voda/models",
              FakeReply::json(200, QJsonObject{{u"models"_s, QJsonArray()}}));
    signInAndActivate();
    auto& sidebar = find(u"sidebar"_s);
    // Without this wait the colours could be checked before that part of the sidebar appears.
    ASSERT_TRUE(waitUntil([&] { return find(u"computers-online"_s).isVisible(); }));
    // Taken before the first switch, so each scheme is derived from the same desktop palette and
    // not from the scheme before it.
    const QPalette desktop = QApplication::palette();
    // Switches the application and returns the scheme's name for messages. Processing events lets
    // the widgets take the new palette before anything is measured.
    const auto inScheme = [&](Appearance::Scheme scheme) {
        setApplicationPalette(schemePalette(scheme, desktop));
        QApplication::processEvents();
        return scheme == Appearance::Scheme::dark ? "dark" : "light";
    };
    for (const auto scheme :
         {Appearance::Scheme::dark, Appearance::Scheme::light, Appearance::Scheme::dark}) {
        // The call inside the trace is what switches the scheme, so this line must stay even if
        // the trace is not wanted.
        SCOPED_TRACE(inScheme(scheme));
        EXPECT_EQ(unreadableText(sidebar), QStringList());
    }

    ASSERT_TRUE(tabTo(u"chat-list"_s));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_EQ(openChat(), chatId(1));
    // Starts with light because the first loop ended in dark, so the first round is a real switch
    // as well.
    for (const auto scheme :
         {Appearance::Scheme::light, Appearance::Scheme::dark, Appearance::Scheme::light}) {
        const char* name = inScheme(scheme);
        SCOPED_TRACE(name);
        saveScreenshot(mainWindow(), u"sidebar-open-chat-"_s + QLatin1String(name));
        // Read again after each switch, as the selection colour belongs to the scheme.
        const QColor selection = list().palette().color(QPalette::Highlight);
        auto& open = find(u"open-chat-"_s + chatId(1));
        for (const char* line : {"chat-title", "chat-subtitle", "chat-status"}) {
            auto* label = open.findChild<QLabel*>(QLatin1String(line));
            // Uses the role the label really draws with, measured against the selection behind the
            // open row and not the sidebar's plain background.
            EXPECT_GE(Contrast::ratio(label->palette().color(label->foregroundRole()), selection),
                      Contrast::readable)
                << line;
        }
    }
}

} // namespace

} // namespace SidebarKeysTestLocal
