/*
 * Checks that the hosting sections draw what the controller reports, and that their switches act
 * on it. A test brings the host into a state, calls draw() to build the view and the widget over
 * it, then looks controls up by object name. Later changes reach the widget through the view's
 * changed signal, which runs its refresh. Hosting must come before drawing, because draw() needs
 * the controller that the launch makes.
 */
#include "app/thismac/ThisMacHostingWidget.h"
#include "app/thismac/ThisMacView.h"
#include "tests/app/thismac/ThisMacFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace ThisMacHostingWidgetTestLocal {

// The hosting sections over a real host: what its status shows, drawn.
class ThisMacHostingWidgetTest : public ThisMacFixture
{
protected:
    // The widget has to be shown, as the lookups below accept visible controls only.
    void draw()
    {
        view = std::make_unique<ThisMacView>(*mac);
        widget = std::make_unique<ThisMacHostingWidget>(*view);
        QObject::connect(view.get(), &ThisMacView::changed, widget.get(),
                         &ThisMacHostingWidget::refresh);
        widget->show();
    }

    // Searches below `root`, or the whole widget without one, and returns null when no visible
    // match exists. A control that exists but is hidden counts as absent.
    template <typename T = QWidget> T* shown(const QString& name, QWidget* root = nullptr) const
    {
        for (T* found : (root ? root : widget.get())->findChildren<T*>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }

    // A missing label gives "(none)", so a comparison fails with readable text instead of a null
    // access.
    QString text(const QString& name, QWidget* root = nullptr) const
    {
        auto* label = shown<QLabel>(name, root);
        return label ? label->text() : QStringLiteral("(none)");
    }

    // Declared before the widget, so it is destroyed after it and the widget never outlives the
    // view it was built on.
    std::unique_ptr<ThisMacView> view;
    std::unique_ptr<ThisMacHostingWidget> widget;
};

TEST_F(ThisMacHostingWidgetTest, SessionsShowTheirStateAndOnlyWaitingOnesTheirCount)
{
    // The session folders and `flags` must be in place before host(), since the sessions are
    // restored and set up during the launch.
    for (const char* chat : {"chat-run", "chat-idle"})
        storeSession(QString::fromLatin1(chat));
    flags = [](RecordingSession& session) {
        const bool run = session.chatId() == QLatin1String("chat-run");
        session.isRunning = run;
        // The count of 3 must read "3 waiting", while 0 must leave the label out rather than show
        // "0 waiting".
        session.questions = run ? 3 : 0;
    };
    host();
    draw();

    EXPECT_EQ(text(QStringLiteral("session-state-chat-run")), QStringLiteral("Running"));
    EXPECT_EQ(text(QStringLiteral("session-waiting-chat-run")), QStringLiteral("3 waiting"));
    EXPECT_EQ(text(QStringLiteral("session-state-chat-idle")), QStringLiteral("Idle"));
    EXPECT_EQ(shown(QStringLiteral("session-waiting-chat-idle")), nullptr);
    EXPECT_EQ(shown(QStringLiteral("no-sessions")), nullptr);
    EXPECT_TRUE(shown<QPushButton>(QStringLiteral("stop-all-work"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("this-mac-connection")), QStringLiteral("Online"));
    EXPECT_EQ(text(QStringLiteral("this-mac-account")), FakeVudiDevice::email());
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Saving the picture fails when its folder does not exist.
    QDir().mkpath(shots);
    widget->resize(580, widget->sizeHint().height());
    EXPECT_TRUE(widget->grab().save(shots + QStringLiteral("/this-mac-sessions.png")));
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacHostingWidgetTest, AFailedSyncShowsThePillAndTheHostsSentenceAsPlainText)
{
    host();
    // A real folder whose name looks like markup, to show that names are drawn letter by letter.
    chooser.next = makeFolder(QStringLiteral("<i>site"));
    awaitTask(mac->addFolder());
    ASSERT_EQ(mac->state()->folders.size(), 1) << mac->error().value_or(QString()).toStdString();
    const HostState::Folder folder = mac->state()->folders.first();
    awaitTask(mac->set(folder, true, std::nullopt));
    // Installed after the turn-on succeeded, so only the turn-off fails to reach the server.
    vudi.on(
        "PATCH", QStringLiteral("/api/voda/device/workspaces/") + folder.id,
        FakeReply::error(500, QStringLiteral("Vudi <i>broke</i>."), QStringLiteral("internal")));
    awaitTask(mac->set(folder, false, std::nullopt));
    // Drawing waits for the sync error, so the first drawing already has to show it.
    ASSERT_TRUE(waitUntil([&] {
        return !mac->status().folders.isEmpty() && mac->status().folders.first().syncError;
    }));
    draw();

    QWidget* block = shown(QStringLiteral("folder-") + folder.id);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(text(QStringLiteral("folder-sync-failed"), block), QStringLiteral("Sync failed"));
    auto* error = shown<QLabel>(QStringLiteral("folder-sync-error"), block);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), *mac->status().folders.first().syncError);
    auto* name = shown<QLabel>(QStringLiteral("folder-name"), block);
    EXPECT_EQ(name->text(), QStringLiteral("<i>site"));
    // Covers hidden labels too; those without text are skipped, as their format shows nothing.
    for (QLabel* label : widget->findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    // Off here at once: the switch shows what the host holds.
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("folder-app-control"), block)->isChecked());
    // With App control off, the delegation switch cannot be used.
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("folder-tavro-delegation"), block)->isEnabled());
    EXPECT_EQ(mac->error(), std::nullopt);
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacHostingWidgetTest, StartAtLoginShowsWhatTheDesktopHolds)
{
    host();
    draw();
    auto* startAtLogin = shown<QCheckBox>(QStringLiteral("start-at-login"));
    ASSERT_NE(startAtLogin, nullptr);
    EXPECT_FALSE(startAtLogin->isChecked());
    startAtLogin->click();
    EXPECT_TRUE(mac->startsAtLogin());
    // Looked up again rather than through the old pointer, so the check holds even if the refresh
    // built a new box.
    EXPECT_TRUE(shown<QCheckBox>(QStringLiteral("start-at-login"))->isChecked());
    shown<QCheckBox>(QStringLiteral("start-at-login"))->click();
    EXPECT_FALSE(mac->startsAtLogin());
    EXPECT_FALSE(shown<QCheckBox>(QStringLiteral("start-at-login"))->isChecked());
    awaitTask(mac->shutdown());
}

TEST_F(ThisMacHostingWidgetTest, AStatusChangeKeepsTheControlThePersonIsOn)
{
    host();
    chooser.next = makeFolder(QStringLiteral("site"));
    awaitTask(mac->addFolder());
    ASSERT_EQ(mac->state()->folders.size(), 1) << mac->error().value_or(QString()).toStdString();
    draw();
    // A control has focus only while its window is the active one, so without this the focus check
    // would fail.
    QApplication::setActiveWindow(widget.get());
    // Turns null if the box is deleted, which is how a rebuild during the refresh would show.
    const QPointer<QCheckBox> tabbedTo = shown<QCheckBox>(QStringLiteral("folder-app-control"));
    ASSERT_TRUE(tabbedTo);
    tabbedTo->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabbedTo->hasFocus());

    // The host reports: the folder's App control comes on.
    awaitTask(mac->set(mac->state()->folders.first(), true, std::nullopt));
    ASSERT_TRUE(waitUntil([&] {
        return !mac->status().folders.isEmpty() && mac->status().folders.first().folder.appControl;
    }));
    // Lets refreshes still waiting in the event queue run before the box is looked at.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown<QCheckBox>(QStringLiteral("folder-app-control")), tabbedTo.data());
    // Were the box gone, both sides above could be null and still compare equal, so the pointer is
    // checked on its own.
    ASSERT_TRUE(tabbedTo);
    EXPECT_TRUE(tabbedTo->isChecked());
    EXPECT_TRUE(tabbedTo->hasFocus());
    awaitTask(mac->shutdown());
}

} // namespace ThisMacHostingWidgetTestLocal
