/*
 * Works the memories screen through its buttons and text fields inside a client window, with a
 * fake server behind it. The fixture registers the screens, shows the window and reaches the
 * memories page by way of the tools sheet and its settings row. Each test sets the server's
 * answers before opening the page, clicks, and then waits on the view's state, because answers
 * arrive asynchronously. Widgets are found by object name, so renaming one breaks these tests.
 */
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/memories/MemoriesView.h"
#include "app/memories/MemoriesViewWidget.h"
#include "app/memories/MemoryScreens.h"
#include "app/settings/SettingsScreenWidget.h"
#include "app/settings/SettingsScreens.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/app/memories/MemoriesFixture.h"
#include "tests/support/FakeNetworkPath.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace MemoriesWidgetTestLocal {

// The memories reached the way a person reaches them: Tools, then the settings row "Memories".
class MemoriesWidgetTest : public WorkspaceFixture
{
protected:
    MemoriesWidgetTest()
    {
        const QJsonObject empty;
        // The routes other than memories answer with an empty object, so the window starts without
        // chats, projects or computers.
        for (const char* path : {"/api/chats", "/api/projects", "/api/models", "/api/voda/status",
                                 "/api/voda/devices", "/api/voda/workspaces", "/api/voda/models"})
            vudi.on("GET", QString::fromLatin1(path), FakeReply::json(200, empty));
        // The window is handed this registry, so the screens are registered before it is built.
        registerWindowScreens(screens);
        registerMemoryScreens(screens);
        registerSettingsScreens(screens);
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 700);
        // Needed for the visibility checks: a child widget doesn't count as visible while its
        // window is hidden.
        window->show();
    }

    // The window was built on the workspace and the registry, so it has to go before both.
    ~MemoriesWidgetTest() override { window.reset(); }

    // Returns null when a step doesn't lead to the expected widget, since a fatal assertion can't
    // be used in a function that returns a value. Callers assert on the result.
    MemoriesViewWidget* openMemories()
    {
        window->view().setSheet(Sheet(u"tools"_s));
        auto* tools = window->sheetHost()->findChild<ToolsViewWidget*>();
        if (!tools)
            return nullptr;
        tools->findChild<QPushButton*>(u"settings-memories"_s)->click();
        auto* screen = tools->current()->findChild<SettingsScreenWidget*>();
        return screen ? dynamic_cast<MemoriesViewWidget*>(screen->page()) : nullptr;
    }

    // Call this before openMemories, so that the first load already gets these memories.
    void answer(const QList<QJsonObject>& memories, const QList<QJsonObject>& review = {})
    {
        vudi.on("GET", u"/api/memories"_s,
                FakeReply::json(200, QJsonObject{{u"memories"_s, array(memories)},
                                                 {u"review"_s, array(review)}}));
    }

    void saveScreenshot(QWidget& widget, const QString& name)
    {
        // Lets pending layout and paint events run, so that the picture shows the current state.
        QApplication::processEvents();
        const QString folder =
            QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + name + u".png"_s));
    }

    template <class T> T* shown(QWidget* in, const QString& name)
    {
        T* found = nullptr;
        // Searches again on each poll, because rows appear only after the server's answer and a
        // widget found earlier may not be visible yet.
        waitUntil([&] {
            found = in->findChild<T*>(name);
            return found && found->isVisible();
        });
        return found;
    }

    // Declared before window, so that it is destroyed after it.
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

TEST_F(MemoriesWidgetTest, RemembersForgetsUndoesAndAnswersTheQueue)
{
    const QJsonObject unconfirmed = [] {
        QJsonObject fields = memoryFields(secondId, u"Prefers short answers"_s);
        fields.insert(u"unconfirmed"_s, true);
        return fields;
    }();
    // Revisions 2 and 3 differ from the 1 of the listed memories, so the decision checked at the
    // end shows which record its numbers came from.
    const QJsonObject item{{u"reason"_s, u"conflict"_s},
                           {u"memory"_s, memoryFields(firstId, u"Works from Berlin"_s, 2)},
                           {u"other"_s, memoryFields(secondId, u"Works from Lisbon"_s, 3)}};
    answer({memoryFields(firstId, u"Works from Berlin"_s), unconfirmed}, {item});
    vudi.on("POST", u"/api/memories"_s, FakeReply::json(200, QJsonObject{}));
    vudi.on("DELETE", u"/api/memories/"_s + firstId, FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", u"/api/memories/"_s + firstId + u"/restore"_s,
            FakeReply::json(200, QJsonObject{}));
    vudi.on("POST", u"/api/memories/"_s + firstId + u"/review"_s,
            FakeReply::json(200, QJsonObject{}));

    MemoriesViewWidget* page = openMemories();
    ASSERT_TRUE(page);
    MemoriesView& view = page->view();
    ASSERT_TRUE(shown<QWidget>(page, u"memory-"_s + firstId));
    // The name holds the item's position in the queue and the action that its button sends.
    ASSERT_TRUE(shown<QPushButton>(page, u"memory-review-0-keep_newer"_s));
    saveScreenshot(*window->sheetHost(), u"memories"_s);

    auto* remember = page->findChild<QPushButton*>(u"memory-remember"_s);
    // With an empty draft there is nothing to remember, so the button stays disabled until text is
    // set.
    EXPECT_FALSE(remember->isEnabled());
    page->findChild<QPlainTextEdit*>(u"memory-draft"_s)->setPlainText(u"Drinks tea"_s);
    ASSERT_TRUE(remember->isEnabled());
    remember->click();
    // Also waits for idle, so that the reload is over before the next click.
    ASSERT_TRUE(waitUntil([&] { return view.done() == u"Remembered"_s && !view.busy(); }));
    EXPECT_TRUE(page->findChild<QPlainTextEdit*>(u"memory-draft"_s)->toPlainText().isEmpty());

    shown<QToolButton>(page, u"memory-forget-"_s + firstId)->click();
    // The undo button is shown only after the forget has gone through, so finding it also means
    // that the DELETE was answered.
    auto* undo = shown<QPushButton>(page, u"memory-undo-forget"_s);
    ASSERT_TRUE(undo);
    EXPECT_EQ(view.done(), u"Forgotten"_s);
    undo->click();
    ASSERT_TRUE(waitUntil([&] { return view.done() == u"Restored"_s && !view.busy(); }));
    // A restore uses up the offer, so the button hides again.
    EXPECT_FALSE(undo->isVisible());

    shown<QPushButton>(page, u"memory-review-0-keep_newer"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return view.done() == u"Saved"_s && !view.busy(); }));
    const QJsonObject decision =
        QJsonDocument::fromJson(
            vudi.requestsTo(u"/api/memories/"_s + firstId + u"/review"_s).back().body)
            .object();
    // The item's memory supplies revision 2 and its other memory supplies otherRevision 3.
    EXPECT_EQ(
        decision,
        (QJsonObject{{u"action"_s, u"keep_newer"_s}, {u"revision"_s, 2}, {u"otherRevision"_s, 3}}));
}

TEST_F(MemoriesWidgetTest, TheEditSheetStaysOpenOnAFailureAndClosesOnSave)
{
    answer({memoryFields(firstId, u"Works from Berlin"_s)});
    vudi.on("PATCH", u"/api/memories/"_s + firstId,
            FakeReply::error(409, u"Changed meanwhile."_s, u"conflict"_s));
    MemoriesViewWidget* page = openMemories();
    ASSERT_TRUE(page);
    shown<QToolButton>(page, u"memory-edit-"_s + firstId)->click();
    // The edit sheet isn't looked for inside the page but from the window down.
    QWidget* top = window.get();
    auto* text = shown<QPlainTextEdit>(top, u"memory-edit-text"_s);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->toPlainText(), u"Works from Berlin"_s);
    text->setPlainText(u"Works from Porto"_s);
    auto* save = top->findChild<QPushButton*>(u"memory-edit-save"_s);
    save->click();
    ASSERT_TRUE(waitUntil([&] { return page->view().problem().has_value(); }));
    // The refused save leaves the sheet and its text field open.
    EXPECT_TRUE(text->isVisible());
    // Takes the text field's top-level window, so the picture holds the whole sheet and not just
    // the field.
    saveScreenshot(*text->window(), u"memory-edit"_s);

    vudi.on("PATCH", u"/api/memories/"_s + firstId, FakeReply::json(200, QJsonObject{}));
    // The same button is pressed again without retyping, which works only because the sheet stayed
    // open with its text.
    save->click();
    ASSERT_TRUE(waitUntil([&] { return page->view().done() == u"Saved"_s; }));
    EXPECT_FALSE(page->view().editing());
}

} // namespace MemoriesWidgetTestLocal
