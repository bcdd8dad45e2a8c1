/*
 * Drives the chat's "Files and transfers" screen through its real widgets, with the fake server
 * answering underneath. The fixture's constructor registers the screens, sets the canned answers
 * and only then builds the conversation, so the first listing already has data to show. Each test
 * opens the screen through the conversation's menu, clicks widgets found by object name, and
 * checks labels, the view's state or the recorded requests. Because requests finish
 * asynchronously, the tests wait on a visible result or a recorded request before they compare
 * anything.
 */
#include "app/chatfiles/ChatFilesScreens.h"
#include "app/chatfiles/TransfersView.h"
#include "app/chatfiles/TransfersViewWidget.h"
#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SelectableText.h"
#include "tests/app/chatfiles/TransfersFixture.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace TransfersWidgetTestLocal {

// Offered with the waiting transfer and expected back unchanged in the approval. The comparison is
// exact, so even a change of letter case on the way would fail the test.
const QString sha = u"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"_s;

class TransfersWidgetTest : public TransfersFixture
{
protected:
    TransfersWidgetTest()
    {
        // Filled before the conversation is given the registry, since the menu entry that
        // openFiles() triggers leads to one of these screens.
        registerChatFilesScreens(screens);
        // One entry of each type, because the type decides how a row behaves: the tests open the
        // file, and expect the symlink's button to be disabled.
        folders.insert(QString(), {object(R"({"name": "docs", "type": "dir"})"),
                                   object(R"({"name": "release.md", "type": "file"})"),
                                   object(R"({"name": "build", "type": "symlink"})")});
        // Feeds the label checked in the first test: 2 here becomes "2 more entries outside this
        // listing."
        more = 2;
        vudi.on("GET", u"/api/file-transfer-targets"_s,
                FakeReply::json(
                    200, QJsonObject{{u"targets"_s, list({{{u"chatId"_s, otherChat},
                                                           {u"title"_s, u"Website"_s},
                                                           {u"location"_s, u"Studio"_s}}})}}));
        // The destination is this conversation's chat and the state is awaiting approval, which
        // together make the transfer an incoming one with an approve button. That button's object
        // name ends in the transfer's id.
        answerTransfers({{{u"id"_s, transferId},
                          {u"state"_s, u"awaiting_approval"_s},
                          {u"sourceChatId"_s, otherChat},
                          {u"sourcePath"_s, u"dist/logo.svg"_s},
                          {u"destinationChatId"_s, chatId},
                          {u"destinationPath"_s, u"inputs/logo.svg"_s},
                          {u"size"_s, 2048},
                          {u"sha256"_s, sha}}});
        vudi.on("GET", chatPath() + u"/files/content"_s,
                FakeReply::json(200, object(R"({"content": "# Release 4.2\n- Faster sync"})")));
        vudi.on("POST", u"/api/file-transfers/"_s + transferId + u"/approve"_s,
                FakeReply::json(200, QJsonObject{}));
        PartWrites::setChats(*workspace, {Record(agentChat())});
        conversation =
            std::make_unique<ConversationViewWidget>(*workspace, sheets, chatId, screens);
        conversation->resize(900, 700);
        conversation->show();
    }

    // Destroys the widget while the sheets, the screens and the base fixture's workspace, all
    // passed to its constructor, still exist.
    ~TransfersWidgetTest() override { conversation.reset(); }

    // Searches the whole object tree under the conversation, which also reaches the sheets it
    // opened. The result is null when no child has both the name and the type, so a widget other
    // than a push button needs its type spelled out.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return conversation->findChild<Widget*>(name);
    }

    // "Files and transfers" from the chat's menu, once its first listing is in.
    TransfersViewWidget* openFiles()
    {
        QMenu* menu = conversation->actionsMenu();
        // The menu isn't popped up here, so the signal is emitted by hand and the entries are read
        // only afterwards.
        Q_EMIT menu->aboutToShow();
        QAction* files = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == u"Files and transfers"_s)
                files = action;
        if (!files)
            return nullptr;
        files->trigger();
        QCoreApplication::processEvents();
        auto* screen = find<TransfersViewWidget>(u"transfers"_s);
        if (!screen)
            return nullptr;
        screen->window()->resize(560, 760);
        // The row appearing isn't enough: the view may still be busy with its other reads, and the
        // tests go on to click and compare at once.
        waitUntil([&] { return find(u"entry-release.md"_s) && !screen->view().busy(); });
        return screen;
    }

    ScreenRegistry screens;
    // Takes the workspace from the base fixture, which is complete before this member is
    // initialised. The conversation is declared after both members it is built with.
    ChatSheets sheets{*workspace};
    std::unique_ptr<ConversationViewWidget> conversation;
};

TEST_F(TransfersWidgetTest, APersonPreviewsAFileAndApprovesAnIncomingOne)
{
    TransfersViewWidget* screen = openFiles();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(find(u"entry-build"_s)->isEnabled());
    EXPECT_EQ(find<QLabel>(u"transfers-more"_s)->text(), u"2 more entries outside this listing."_s);

    find(u"entry-release.md"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(find<SelectableText>(u"transfers-file"_s)->text(), u"release.md"_s);
    // With no other chat chosen the destination is this device, so the button offers an export.
    // Choosing a chat below changes the same button to "Request transfer".
    EXPECT_EQ(find(u"transfers-request"_s)->text(), u"Prepare export"_s);
    find(u"transfers-preview"_s)->click();
    ASSERT_TRUE(
        waitUntil([&] { return find<SelectableText>(u"transfers-preview-text"_s)->isVisible(); }));
    EXPECT_EQ(find<SelectableText>(u"transfers-preview-text"_s)->text(),
              u"# Release 4.2\n- Faster sync"_s);
    auto* destination = find<QComboBox>(u"transfers-destination"_s);
    destination->setCurrentIndex(1);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the test has to emit it. Index 0 is the export to this device, which makes index 1 the first
    // chat from the targets answer.
    Q_EMIT destination->activated(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(destination->currentText(), u"Website \u00B7 Studio"_s);
    EXPECT_EQ(find(u"transfers-request"_s)->text(), u"Request transfer"_s);
    // Suggested from the selected file: "release.md" becomes "inputs/release.md".
    EXPECT_EQ(find<QLineEdit>(u"transfers-destination-path"_s)->text(), u"inputs/release.md"_s);
    saveScreenshot(*screen->window(), u"transfers"_s);

    find(u"transfer-approve-"_s + transferId)->click();
    ASSERT_TRUE(waitUntil([&] {
        return !vudi.requestsTo(u"/api/file-transfers/"_s + transferId + u"/approve"_s).isEmpty();
    }));
    const FakeRequest approval =
        vudi.requestsTo(u"/api/file-transfers/"_s + transferId + u"/approve"_s).first();
    // Compares the whole body, so an extra field would fail as well as a wrong hash.
    EXPECT_EQ(approval.json(), QJsonObject({{u"sha256"_s, sha}}));
}

TEST_F(TransfersWidgetTest, AChatThatARefreshDropsIsNoLongerTheOneSentTo)
{
    TransfersViewWidget* screen = openFiles();
    ASSERT_TRUE(screen);
    find(u"entry-release.md"_s)->click();
    auto* destination = find<QComboBox>(u"transfers-destination"_s);
    destination->setCurrentIndex(1);
    Q_EMIT destination->activated(1);
    ASSERT_EQ(find(u"transfers-request"_s)->text(), u"Request transfer"_s);

    // Replaces the fixture's answer before the refresh is clicked, so the chat chosen above is
    // gone from the next list.
    vudi.on("GET", u"/api/file-transfer-targets"_s,
            FakeReply::json(200, QJsonObject{{u"targets"_s, QJsonArray()}}));
    find(u"transfers-refresh"_s)->click();
    // The combo box shrinking to one entry shows that the new list has arrived: only the export to
    // this device is left.
    ASSERT_TRUE(waitUntil([&] {
        return !vudi.requestsTo(u"/api/file-transfer-targets"_s).isEmpty() &&
               !screen->view().busy() && destination->count() == 1;
    }));
    EXPECT_EQ(destination->currentText(), u"Export to this device"_s);
    EXPECT_EQ(find(u"transfers-request"_s)->text(), u"Prepare export"_s);
    // The view's own target must be cleared along with the combo box; otherwise a request could
    // still name the dropped chat while the screen offers an export.
    EXPECT_TRUE(screen->view().target().isEmpty());
}

} // namespace TransfersWidgetTestLocal
