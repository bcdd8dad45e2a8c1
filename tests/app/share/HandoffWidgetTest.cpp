#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/sharing/HandoffRoutesWidget.h"
#include "app/sharing/SharingScreens.h"
#include "app/shell/AccountView.h"
#include "app/shell/SingleInstance.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "app/workspace/OpenChat.h"
#include "tests/app/share/RoutesFixture.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

namespace HandoffWidgetTestLocal {

class HandoffWidgetTest : public RoutesFixture
{
protected:
    HandoffWidgetTest()
    {
        routes.reset();
        registerWindowScreens(screens);
        registerSharingScreens(screens, handoff);
    }

    ~HandoffWidgetTest() override { window.reset(); }

    void openWindow()
    {
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 700);
        window->show();
        window->view().setPhase(ClientView::Phase::active);
    }

    QMessageBox* question() const
    {
        return window ? window->findChild<QMessageBox*>(QStringLiteral("shared-item-question"))
                      : nullptr;
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(HandoffWidgetTest, AFileOpenedBeforeSignInIsAddedToANewChatFromTheQuestion)
{
    serveNewChat(QStringLiteral("new-1"));
    drop(std::nullopt, QStringLiteral("Ideas for the trip"));
    openWindow();

    ASSERT_TRUE(waitUntil([&] { return question() && question()->isVisible(); }));
    EXPECT_EQ(question()->informativeText(),
              QStringLiteral("\u201CIdeas for the trip\u201D arrived before this sign-in. Add it "
                             "to a new chat for ada@example.com?"));
    EXPECT_EQ(question()->textFormat(), Qt::PlainText);
    saveScreenshot(*question(), QStringLiteral("shared-item-question"));

    auto* add = question()->findChild<QPushButton*>(QStringLiteral("shared-item-add"));
    ASSERT_TRUE(add);
    add->click();

    ASSERT_TRUE(
        waitUntil([&] { return workspace->openChat().selected() == QStringLiteral("new-1"); }));
    EXPECT_TRUE(!question() || !question()->isVisible());
    EXPECT_EQ(draftText(QStringLiteral("new-1")), QStringLiteral("Ideas for the trip"));
    EXPECT_TRUE(pendingIds().isEmpty());
    saveScreenshot(*window, QStringLiteral("shared-item-placed"));
}

TEST_F(HandoffWidgetTest, ANotificationTappedUnderASheetOpensItsChatWhenTheSheetCloses)
{
    serveChat(QStringLiteral("c-1"), {{QStringLiteral("title"), QStringLiteral("Trip plan")}});
    openWindow();
    auto* newChat = window->findChild<QToolButton*>(QStringLiteral("new-chat"));
    ASSERT_TRUE(newChat);
    newChat->click();
    ASSERT_TRUE(window->sheetHost());

    notifications.tap({{QStringLiteral("owner"), signIn().key()},
                       {QStringLiteral("chat"), QStringLiteral("c-1")}});
    // The chat is looked up and listed, but waits for the sheet.
    ASSERT_TRUE(
        waitUntil([&] { return workspace->chatList().find(QStringLiteral("c-1")).has_value(); }));
    EXPECT_FALSE(workspace->openChat().selected());

    window->sheetHost()->reject();
    ASSERT_TRUE(
        waitUntil([&] { return workspace->openChat().selected() == QStringLiteral("c-1"); }));
}

TEST_F(HandoffWidgetTest, AFileFromASecondLaunchBecomesADraftOfTheSignedInAccount)
{
    serveNewChat(QStringLiteral("new-1"), QStringLiteral("agent"));
    openWindow();
    AccountView root(AccountServices{handoff, preferences, secrets, clock, configuration});
    QTemporaryDir folder;
    SingleInstance running(folder.filePath(QStringLiteral("instance")));
    ASSERT_EQ(awaitTask(running.claim({})), SingleInstance::Role::running);
    QObject::connect(&running, &SingleInstance::received, &root, [&root](const QList<QUrl>& urls) {
        for (const QUrl& url : urls)
            root.open(url);
    });

    SingleInstance relaunch(folder.filePath(QStringLiteral("instance")));
    const QUrl notes = QUrl::fromLocalFile(file(QStringLiteral("notes.txt")));
    ASSERT_EQ(awaitTask(relaunch.claim({notes})), SingleInstance::Role::handedOver);

    ASSERT_TRUE(waitUntil(
        [&] { return workspace->openChat().selected() == QStringLiteral("new-1"); }, 10'000));
    EXPECT_EQ(draftFiles(QStringLiteral("new-1")), QStringList{QStringLiteral("notes.txt")});
    EXPECT_EQ(posts().first().json().value(QStringLiteral("mode")).toString(),
              QStringLiteral("agent"));
    EXPECT_TRUE(pendingIds().isEmpty());
}

} // namespace HandoffWidgetTestLocal
