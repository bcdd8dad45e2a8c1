/*
 * Drives the computers sheet inside a real client window by clicking buttons found by object name.
 * The fixture fills the workspace with two computers and two folders, then opens the window over
 * it; the tests go from the sidebar shortcut to the list, a computer's page and the start form.
 * Results are read both from the widgets and from the workspace and window state behind them, with
 * the fake server answering the one request that starts a session.
 */
#include "app/computers/ComputerScreens.h"
#include "app/computers/ComputersSheetWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/computers/ComputersFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ComputersWidgetTestLocal {

class ComputersWidgetTest : public ComputersFixture
{
protected:
    ComputersWidgetTest()
    {
        registerWindowScreens(screens);
        registerComputerScreens(screens);
        PartWrites::setVodaEnabled(*workspace, true);
        PartWrites::setAdmissionOpen(*workspace, true);
        // The two computers cover both sides: d1 is online and can be controlled, d2 is offline.
        // Of the folders on d1, only w1 has appControl, so only w1 can offer a new session.
        PartWrites::setDevices(
            *workspace,
            {computer(R"({"id": "d1", "name": "Studio", "online": true, "appleControl": true,
                          "version": "2.4.1", "environment": {"kind": "linux"}})"),
             computer(R"({"id": "d2", "name": "Old laptop", "online": false,
                          "environment": {"kind": "windows"}})")});
        PartWrites::setFolders(*workspace,
                               {computer(R"({"id": "w1", "deviceId": "d1", "name": "app",
                          "displayPath": "~/src/app", "gitRoot": "/home/a/src/app",
                          "appControl": true, "tavroDelegation": true})"),
                                computer(R"({"id": "w2", "deviceId": "d1", "name": "notes",
                          "displayPath": "~/notes", "appControl": false})")});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 700);
        window->show();
    }

    // The window was built over the workspace and the screen registry, so it is taken down before
    // either of them.
    ~ComputersWidgetTest() override { window.reset(); }

    // Looked up afresh on each call, because the sheet comes and goes during a test. Gives null
    // when the window has no sheet host or the host holds no computers sheet.
    ComputersSheetWidget* sheet() const
    {
        SheetHost* host = window->sheetHost();
        return host ? host->findChild<ComputersSheetWidget*>() : nullptr;
    }

    // Gives null when the sheet is closed or has no such child. The tests use most results
    // directly, so the screen with that widget must already be showing.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return sheet() ? sheet()->findChild<Widget*>(name) : nullptr;
    }

    // Has to return void, since ASSERT_TRUE leaves the function without a value.
    void openComputers()
    {
        auto* shortcut = window->findChild<QPushButton*>(u"open-computers"_s);
        ASSERT_TRUE(shortcut);
        shortcut->click();
        ASSERT_TRUE(sheet());
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(ComputersWidgetTest, APersonStartsAPiSessionFromTheSidebar)
{
    openComputers();
    saveScreenshot(*sheet(), u"computers-list"_s);
    find(u"computer-d1"_s)->click();
    EXPECT_EQ(workspace->openChat().watchedDevice(), u"d1"_s);
    EXPECT_TRUE(find<QWidget>(u"folder-w1"_s));
    // The row for w2 is still there, but without the button, because its appControl is false.
    EXPECT_FALSE(find<QWidget>(u"folder-w2"_s)->findChild<QPushButton*>(u"folder-new-session"_s));
    saveScreenshot(*sheet(), u"computer-page"_s);

    find<QWidget>(u"folder-w1"_s)->findChild<QPushButton*>(u"folder-new-session"_s)->click();
    // Opening the start form covers the computer's page, which ends the watch that the page had
    // begun.
    EXPECT_EQ(workspace->openChat().watchedDevice(), std::nullopt);
    find<QPlainTextEdit>(u"start-voda-objective"_s)->setPlainText(u"Fix the build"_s);
    saveScreenshot(*sheet(), u"start-voda"_s);

    // The answer is held back, so the request arrives but stays unanswered until release(). That
    // gives the test time to look at the sheet while the start is in flight. The route has to be
    // in place before the start button is clicked.
    vudi.on(
        "POST", u"/api/voda/sessions"_s,
        FakeReply::json(
            200, QJsonObject{{u"chat"_s, QJsonObject{{u"id"_s, u"c9"_s},
                                                     {u"execution"_s,
                                                      QJsonObject{{u"kind"_s, u"device"_s},
                                                                  {u"deviceId"_s, u"d1"_s},
                                                                  {u"workspaceId"_s, u"w1"_s}}}}}})
            .held());
    find(u"start-voda-start"_s)->click();
    // While the start is in flight the sheet stays up and the form cannot be left.
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(u"/api/voda/sessions"_s).isEmpty(); }));
    EXPECT_TRUE(window->sheetHost()->held());
    EXPECT_FALSE(find(u"navigation-back"_s)->isEnabled());
    // An update that retitles the computer's page underneath does not let the person leave.
    PartWrites::setDevices(*workspace, {computer(R"({"id": "d1", "name": "Studio 2", "online": true,
                                         "appleControl": true, "version": "2.4.1"})")});
    EXPECT_FALSE(find(u"navigation-back"_s)->isEnabled());
    vudi.release(u"/api/voda/sessions"_s);
    // Only the released answer closes the sheet. Its chat id, c9, then becomes the selected chat.
    ASSERT_TRUE(waitUntil([&] { return !window->view().sheet(); }));
    EXPECT_EQ(workspace->openChat().selected(), u"c9"_s);
    const QList<FakeRequest> sent = vudi.requestsTo(u"/api/voda/sessions"_s);
    // The list update in the middle of the start must not have sent the objective a second time.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json().value(u"objective"_s).toString(), u"Fix the build"_s);
}

TEST_F(ComputersWidgetTest, ViewVodaSessionsNarrowsTheSidebarEvenWhileOffline)
{
    openComputers();
    find(u"computer-d2"_s)->click();
    // The computer d2 lacks appleControl as well, but being offline is the reason that gets shown.
    EXPECT_EQ(find<QLabel>(u"computer-status"_s)->text(),
              u"Offline. Reconnect this computer to work here."_s);
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Old laptop"_s);
    // Unlike starting a session, looking at existing ones needs no connection. The click closes
    // the sheet, narrows the window to d2 and switches the chat list's filter to Voda.
    find(u"computer-view-sessions"_s)->click();
    EXPECT_EQ(window->view().sheet(), std::nullopt);
    EXPECT_EQ(window->view().deviceFilter(), u"d2"_s);
    EXPECT_EQ(workspace->chatList().filter(), u"Voda"_s);
}

TEST_F(ComputersWidgetTest, BackLeavesTheComputerAndDoneClosesTheSheet)
{
    openComputers();
    find(u"computer-d1"_s)->click();
    find(u"navigation-back"_s)->click();
    // A depth of 1 means that just the list is left on the stack, so going back removed the
    // computer's page and with it the watch.
    EXPECT_EQ(sheet()->stack().depth(), 1);
    EXPECT_EQ(workspace->openChat().watchedDevice(), std::nullopt);
    find(u"computers-done"_s)->click();
    EXPECT_EQ(window->view().sheet(), std::nullopt);
}

} // namespace ComputersWidgetTestLocal
