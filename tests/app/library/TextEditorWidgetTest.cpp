/*
 * Drives the text file editor through its real widgets while a fake server supplies the files. The
 * fixture shows a conversation view, then walks from its menu to the transfers list and the edit
 * button, and hands each test the editor that opens in a sheet. Tests find widgets by object name
 * and register the upload reply before they trigger a save, since that reply decides whether the
 * save succeeds or conflicts. Much of the work finishes asynchronously, so steps are separated by
 * waits or by processing pending events.
 */
#include "app/chatfiles/ChatFilesScreens.h"
#include "app/chatfiles/TransfersView.h"
#include "app/chatfiles/TransfersViewWidget.h"
#include "app/conversation/ChatSheets.h"
#include "app/conversation/ConversationViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/library/LibraryScreens.h"
#include "app/library/TextFileEditor.h"
#include "app/library/TextFileEditorWidget.h"
#include "tests/app/chatfiles/TransfersFixture.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

namespace TextEditorWidgetTestLocal {

// Size and digest are both taken from the UTF-8 bytes, not from the QString, so a text with é
// counts two bytes for that letter. The digest has to match the text for the editor to treat the
// file as vouched for.
QJsonObject contentOf(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return {{u"content"_s, text},
            {u"size"_s, bytes.size()},
            {u"sha256"_s, TextDocument::digest(bytes)}};
}

// findChild looks at descendants only, so each top-level widget is first tested by its own name. A
// widget with the right name but another type is passed over and its children are still searched.
// Null means that nothing matched.
template <class Widget = QPushButton> Widget* anywhere(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == name)
            if (auto* found = qobject_cast<Widget*>(top))
                return found;
        if (auto* found = top->findChild<Widget*>(name))
            return found;
    }
    return nullptr;
}

class TextEditorWidgetTest : public TransfersFixture
{
protected:
    TextEditorWidgetTest()
    {
        registerChatFilesScreens(screens);
        registerLibraryScreens(screens);
        // The name given here comes back in the object name entry-release.md, which is the button
        // that editFromTheChatFiles clicks.
        folders.insert(QString(), {object(R"({"name": "release.md", "type": "file"})")});
        // This text is two lines of 14 bytes each, so the reply reports a size of 28.
        vudi.on("GET", chatPath() + u"/files/content"_s,
                FakeReply::json(200, contentOf(u"# Release 4.2\n- Faster sync\n"_s)));
        PartWrites::setChats(*workspace, {Record(agentChat())});
        conversation =
            std::make_unique<ConversationViewWidget>(*workspace, sheets, chatId, screens);
        conversation->resize(900, 700);
        conversation->show();
    }

    // The view was built with the workspace, the sheets and the screens, so it is destroyed first,
    // while all three still exist.
    ~TextEditorWidgetTest() override { conversation.reset(); }

    // Opens the chat's files, picks the file and asks to edit it, as a person does.
    TextFileEditorWidget* editFromTheChatFiles()
    {
        QMenu* menu = conversation->actionsMenu();
        // The menu is not popped up here, so the signal that normally precedes showing it is
        // emitted by hand before its actions are read.
        Q_EMIT menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text() == u"Files and transfers"_s)
                action->trigger();
        QCoreApplication::processEvents();
        auto* files = conversation->findChild<TransfersViewWidget*>(u"transfers"_s);
        // The ASSERT macros return void and cannot be used in a function that returns a pointer.
        // The failure is therefore recorded with EXPECT, and the null return leaves it to the
        // caller's ASSERT_TRUE to stop the test.
        EXPECT_TRUE(files);
        if (!files)
            return nullptr;
        // The entry button alone is not enough: the view may still be busy when it appears, so the
        // click waits for both.
        EXPECT_TRUE(waitUntil([&] {
            return files->findChild<QPushButton*>(u"entry-release.md"_s) && !files->view().busy();
        }));
        files->findChild<QPushButton*>(u"entry-release.md"_s)->click();
        QCoreApplication::processEvents();
        auto* edit = files->findChild<QPushButton*>(u"workspace-edit"_s);
        EXPECT_TRUE(edit && edit->isVisible());
        if (!edit)
            return nullptr;
        edit->click();
        QCoreApplication::processEvents();
        // The search covers all top-level widgets because the editor sits in a sheet, not
        // necessarily below the conversation view.
        return anywhere<TextFileEditorWidget>(u"text-file-editor"_s);
    }

    // The registry and the sheets are declared ahead of the conversation that uses them, so
    // reverse destruction order also lets them outlive it.
    ScreenRegistry screens;
    ChatSheets sheets{*workspace};
    std::unique_ptr<ConversationViewWidget> conversation;
};

TEST_F(TextEditorWidgetTest, APersonEditsAWorkspaceFileAndSavesWithTheShortcut)
{
    TextFileEditorWidget* editor = editFromTheChatFiles();
    ASSERT_TRUE(editor);
    QWidget* sheet = editor->window();
    auto* text = editor->findChild<QPlainTextEdit*>(u"text-editor"_s);
    auto* save = editor->findChild<QPushButton*>(u"text-save"_s);
    // The file loads asynchronously. The text box becoming visible is taken as the sign that
    // loading is over, so the contents can be compared straight after.
    ASSERT_TRUE(waitUntil([&] { return text->isVisible(); }));
    EXPECT_EQ(text->toPlainText(), u"# Release 4.2\n- Faster sync\n"_s);
    EXPECT_EQ(sheet->windowTitle(), u"release.md"_s);
    EXPECT_FALSE(save->isEnabled());
    // The content reply carried a digest, so the notice about an unprotected file stays hidden.
    EXPECT_FALSE(editor->findChild<QWidget*>(u"text-unprotected"_s)->isVisible());
    saveScreenshot(*sheet, u"editor-text-clean"_s);

    // insertPlainText writes at the cursor, so the cursor goes to the end first; otherwise the new
    // line could land before the heading.
    text->moveCursor(QTextCursor::End);
    text->insertPlainText(u"- Smaller downloads\n"_s);
    EXPECT_EQ(sheet->windowTitle(), u"• release.md"_s);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(editor->findChild<QPushButton*>(u"text-discard"_s)->isVisible());
    saveScreenshot(*sheet, u"editor-text-dirty"_s);

    const QString saved = u"# Release 4.2\n- Faster sync\n- Smaller downloads\n"_s;
    // Registered before the shortcut fires, so the save finds its answer. The size is 48: the 28
    // bytes that were loaded plus 20 typed.
    vudi.on("POST", chatPath() + u"/files/upload"_s,
            FakeReply::json(
                200, QJsonObject{{u"files"_s,
                                  QJsonArray{QJsonObject{{u"path"_s, u"release.md"_s},
                                                         {u"size"_s, saved.toUtf8().size()}}}}}));
    // The shortcut is looked up by type alone, so its key is checked before use. Emitting
    // activated directly runs the save without depending on window focus or key delivery.
    auto* shortcut = editor->findChild<QShortcut*>();
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->key(), QKeySequence(QKeySequence::Save));
    Q_EMIT shortcut->activated();
    // The bullet leaves the title once the save has succeeded, which makes it the point from which
    // the recorded uploads can be counted.
    ASSERT_TRUE(waitUntil([&] { return sheet->windowTitle() == u"release.md"_s; }));
    const QList<FakeRequest> writes = vudi.requestsTo(chatPath() + u"/files/upload"_s);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_TRUE(writes.first().body.contains(saved.toUtf8()));
    EXPECT_FALSE(save->isEnabled());
    sheet->close();
}

TEST_F(TextEditorWidgetTest, LeavingUnsavedTextAsksFirst)
{
    TextFileEditorWidget* editor = editFromTheChatFiles();
    ASSERT_TRUE(editor);
    // Closing may delete the sheet. A QPointer turns null when that happens, where a plain pointer
    // would dangle in the last check of this test.
    const QPointer<QWidget> sheet = editor->window();
    auto* text = editor->findChild<QPlainTextEdit*>(u"text-editor"_s);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible(); }));
    text->setPlainText(u"scribbles"_s);

    // With unsaved text the close is refused, so the sheet must still exist and still be visible
    // after events have run.
    sheet->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet && sheet->isVisible());

    editor->findChild<QPushButton*>(u"text-discard"_s)->click();
    QCoreApplication::processEvents();
    auto* question = editor->findChild<QMessageBox*>(u"text-discard-question"_s);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text(), u"Discard your changes to release.md?"_s);
    saveScreenshot(*question, u"editor-text-discard"_s);
    question->findChild<QPushButton*>(u"text-keep-editing"_s)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(text->toPlainText(), u"scribbles"_s);

    editor->findChild<QPushButton*>(u"text-discard"_s)->click();
    QCoreApplication::processEvents();
    editor->findChild<QMessageBox*>(u"text-discard-question"_s)
        ->findChild<QPushButton*>(u"text-discard-changes"_s)
        ->click();
    // A hidden sheet and a deleted one both count as closed. The null test comes first so that a
    // deleted sheet is not dereferenced.
    ASSERT_TRUE(waitUntil([&] { return !sheet || !sheet->isVisible(); }));
}

TEST_F(TextEditorWidgetTest, AConflictShowsTheAlertThenTheProblemLine)
{
    TextFileEditorWidget* editor = editFromTheChatFiles();
    ASSERT_TRUE(editor);
    auto* text = editor->findChild<QPlainTextEdit*>(u"text-editor"_s);
    ASSERT_TRUE(waitUntil([&] { return text->isVisible(); }));
    text->setPlainText(u"mine"_s);
    // The code file_changed is what makes this a conflict; a 409 with another code is reported as
    // an ordinary problem.
    vudi.on("POST", chatPath() + u"/files/upload"_s,
            FakeReply::error(409, u"Changed."_s, u"file_changed"_s));
    editor->findChild<QPushButton*>(u"text-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return editor->findChild<QMessageBox*>(u"text-conflict"_s); }));
    auto* alert = editor->findChild<QMessageBox*>(u"text-conflict"_s);
    EXPECT_EQ(alert->text(), u"Someone else saved this file"_s);
    // The alert and the problem line are not shown together: the line stays hidden until the alert
    // has been answered with the keep button.
    EXPECT_FALSE(editor->findChild<QLabel*>(u"text-problem"_s)->isVisible());
    saveScreenshot(*alert, u"editor-text-conflict"_s);

    alert->findChild<QPushButton*>(u"text-keep"_s)->click();
    QCoreApplication::processEvents();
    auto* problem = editor->findChild<QLabel*>(u"text-problem"_s);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_EQ(
        problem->text(),
        u"This file changed since you opened it. Copy your text, reload and apply it again."_s);
    EXPECT_EQ(text->toPlainText(), u"mine"_s);
    // Puts the saved text back, so the editor does not go into teardown with unsaved changes.
    editor->editor().discard();
}

} // namespace TextEditorWidgetTestLocal
