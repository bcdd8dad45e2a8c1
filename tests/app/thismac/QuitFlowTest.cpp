/*
 * Checks when ending the app puts a question to the person, and what the answer does to the
 * hosting controller. The flow tests run against a real controller with a scripted alert, so a
 * test can choose the reply and count the questions; the flow's result is true when the app may
 * end. The last test leaves the flow out and presses the buttons of the real message box.
 */
#include "app/thismac/QuitFlow.h"
#include "app/thismac/QuitAlert.h"
#include "tests/app/thismac/ThisMacFixture.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace QuitFlowTestLocal {

// Answers the question as the test set it, and keeps what it was asked.
class AnsweringQuitAlert final : public QuitAlert
{
public:
    // Never suspends, and reads `quit` when the question is put, so a test can change the answer
    // between two runs of the same flow.
    QCoro::Task<bool> quitAnyway(QString failure) override
    {
        asked.append(failure);
        co_return quit;
    }

    bool quit = false;
    QStringList asked;
};

class QuitFlowTest : public ThisMacFixture
{
protected:
    // Hosting a folder whose App control was turned off here but could not be saved.
    void hostWithUnsavedChange()
    {
        host();
        chooser.next = makeFolder(QStringLiteral("project"));
        awaitTask(mac->addFolder());
        ASSERT_EQ(mac->state()->folders.size(), 1);
        const HostState::Folder folder = mac->state()->folders.first();
        awaitTask(mac->set(folder, true, std::nullopt));
        // Set only after the folder and its turn-on were stored, so the turn-off below is the one
        // change that cannot be saved.
        store.writeFailure = 5;
        awaitTask(mac->set(folder, false, std::nullopt));
    }

    AnsweringQuitAlert alert;
};

TEST_F(QuitFlowTest, WithoutAHostItEndsAtOnceWithoutAQuestion)
{
    launch();
    QuitFlow flow(*mac, alert);
    EXPECT_TRUE(awaitTask(flow.run()));
    EXPECT_TRUE(alert.asked.isEmpty());
}

TEST_F(QuitFlowTest, SavedChangesShutTheHostDownWithoutAQuestion)
{
    host();
    QuitFlow flow(*mac, alert);
    EXPECT_TRUE(awaitTask(flow.run()));
    EXPECT_TRUE(alert.asked.isEmpty());
    // A true result comes with the host already gone, so the caller need not shut it down itself.
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->error(), std::nullopt);
}

TEST_F(QuitFlowTest, AnUnsavedChangeAsksAndDontQuitLeavesTheHostRunning)
{
    hostWithUnsavedChange();
    QuitFlow flow(*mac, alert);
    alert.quit = false;
    EXPECT_FALSE(awaitTask(flow.run()));
    ASSERT_EQ(alert.asked.size(), 1);
    EXPECT_FALSE(alert.asked.first().isEmpty());
    EXPECT_NE(mac->host(), nullptr);
    EXPECT_TRUE(mac->status().online);
    EXPECT_FALSE(flow.running());

    // Asked again, the whole flow runs again; "Quit Anyway" shuts the host down.
    alert.quit = true;
    EXPECT_TRUE(awaitTask(flow.run()));
    EXPECT_EQ(alert.asked.size(), 2);
    EXPECT_EQ(mac->host(), nullptr);
    EXPECT_EQ(mac->status(), VodaHostStatus());
}

TEST_F(QuitFlowTest, ARequestWhileOneRunsEndsNothing)
{
    host();
    QuitFlow flow(*mac, alert);
    // The task starts on the call and is kept unawaited, which leaves the first run unfinished
    // while the second is asked for.
    QCoro::Task<bool> first = flow.run();
    EXPECT_TRUE(flow.running());
    EXPECT_FALSE(awaitTask(flow.run()));
    EXPECT_NE(mac->host(), nullptr);
    EXPECT_TRUE(awaitTask(std::move(first)));
    EXPECT_EQ(mac->host(), nullptr);
}

// The desktop's question, answered by its buttons.
TEST(QuitAlertTest, TheQuestionNamesTheFailureAndItsButtonsAnswerIt)
{
    const struct
    {
        const char* button;
        bool quit;
    } cases[] = {{"dont-quit", false}, {"quit-anyway", true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.button);
        // Awaiting here would never end, because the answer comes from the click further down.
        QCoro::Task<bool> asked =
            QuitAlert::system().quitAnyway(QStringLiteral("<i>disk</i> full"));
        QMessageBox* box = nullptr;
        // The box is found by name among the top-level windows; a hidden one does not count, so an
        // answered box from the earlier row cannot be taken for this one.
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* shown : QApplication::topLevelWidgets())
                if (shown->objectName() == QLatin1String("quit-unsaved") && shown->isVisible())
                    box = qobject_cast<QMessageBox*>(shown);
            return box != nullptr;
        }));
        EXPECT_EQ(box->text(), QStringLiteral("A folder change was not saved"));
        EXPECT_EQ(
            box->informativeText(),
            QStringLiteral("What you turned off or forgot on this computer is off now, but could "
                           "not be saved, so it may count again when the app starts: "
                           "<i>disk</i> full"));
        // The failure text carries markup on purpose: as plain text its tags stay readable instead
        // of turning "disk" italic.
        EXPECT_EQ(
            box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))->textFormat(),
            Qt::PlainText);
        const QList<QAbstractButton*> buttons = box->buttons();
        ASSERT_EQ(buttons.size(), 2);
        box->findChild<QPushButton*>(QLatin1String(row.button))->click();
        EXPECT_EQ(awaitTask(std::move(asked)), row.quit);
    }
}

} // namespace QuitFlowTestLocal
