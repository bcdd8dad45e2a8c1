/*
 * Drives the library through its real widgets inside a client window, as a person would: it clicks
 * buttons, answers dialogs and reads labels, then compares the requests that reached the fake
 * server. The fixture registers the screens and the server's answers before it builds the window.
 * Widgets are mostly found by object name through find(), which looks in the library sheet that is
 * open at that moment. Since answers arrive through the event loop, a test waits for a row, text
 * or flag to appear before it uses what depends on it.
 */
#include "app/kit/NavigationStack.h"
#include "app/kit/PlainButton.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SelectableText.h"
#include "app/kit/SheetHost.h"
#include "app/library/LibraryFileView.h"
#include "app/library/LibraryFileViewWidget.h"
#include "app/library/LibraryScreens.h"
#include "app/library/LibrarySheetWidget.h"
#include "app/library/LibraryView.h"
#include "app/library/LibraryViewWidget.h"
#include "app/library/TextFileEditorWidget.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/WindowScreens.h"
#include "tests/app/library/LibraryFixture.h"
#include "tests/support/AsRead.h"
#include "tests/support/FakeNetworkPath.h"
#include "tests/support/Screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

namespace LibraryWidgetTestLocal {

// The day in the date comes from the number, so version 2 is dated 2024-01-02. This gives a valid
// date only for the numbers 1 to 9.
QJsonObject version(const QString& id, int number, const QString& author)
{
    return {{u"id"_s, id},
            {u"version"_s, number},
            {u"name"_s, u"notes.md"_s},
            {u"size"_s, 5},
            {u"createdAt"_s, u"2024-01-0"_s + QString::number(number) + u"T09:00:00Z"_s},
            {u"authorName"_s, author}};
}

class LibraryWidgetTest : public LibraryFixture
{
protected:
    LibraryWidgetTest()
    {
        // Both sets of screens are needed: the window is built from this registry, and the library
        // is opened from inside it.
        registerWindowScreens(screens);
        registerLibraryScreens(screens);
        const QString file = u"/api/library/"_s + fileId;
        // Only a request for the folder gets the file. Any other listing gets the folder, so a
        // test has to open the folder to reach the file.
        vudi.on("GET", u"/api/library"_s, [](const FakeRequest& request) {
            if (request.query.value(u"parentId"_s) == folderId)
                return FakeReply::json(200, listAnswer({fileEntry()}));
            return FakeReply::json(200, listAnswer({folderEntry()}));
        });
        vudi.on("GET", file + u"/versions"_s,
                FakeReply::json(200, QJsonObject{{u"versions"_s,
                                                  QJsonArray{version(versionOne, 1, u"Ann"_s),
                                                             version(versionTwo, 2, u"Bo"_s)}}}));
        vudi.on(
            "GET", file + u"/uses"_s,
            FakeReply::json(
                200, QJsonObject{{u"uses"_s, QJsonArray{QJsonObject{{u"title"_s, u"Launch plan"_s},
                                                                    {u"version"_s, 2}}}}}));
        vudi.on("GET", file + u"/read"_s,
                FakeReply::json(200, QJsonObject{{u"text"_s, u"# Notes\n- ship it"_s}}));
        vudi.on("GET", file + u"/download"_s, FakeReply{200, "hello", {}});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(1000, 700);
        window->show();
    }

    // Takes the window down first, while the registry and the workspace it was built from still
    // exist.
    ~LibraryWidgetTest() override { window.reset(); }

    // Looks the sheet up anew on each call, because the host comes and goes with the sheet. Gives
    // null when no library sheet is open.
    LibrarySheetWidget* sheet() const
    {
        SheetHost* host = window->sheetHost();
        return host ? host->findChild<LibrarySheetWidget*>() : nullptr;
    }

    // Gives null both when the sheet is closed and when it has no child of that name and type, so
    // it can be polled inside waitUntil.
    template <class Widget = QPushButton> Widget* find(const QString& name) const
    {
        return sheet() ? sheet()->findChild<Widget*>(name) : nullptr;
    }

    // Declared before the window, so that it is also destroyed after it.
    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};

// From the sidebar to a file's page and its editor, and a save that the page then shows as its
// newest version.
TEST_F(LibraryWidgetTest, APersonOpensAFileFromMyFilesAndEditsIt)
{
    window->findChild<QPushButton*>(u"open-files"_s)->click();
    ASSERT_TRUE(sheet());
    window->sheetHost()->resize(620, 640);
    // The sheet opens before its listing has arrived, so the folder's row has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return find(u"folder-"_s + folderId); }));
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"My files"_s);
    EXPECT_TRUE(find(u"library-done"_s)->isVisible());
    saveScreenshot(*sheet(), u"library-root"_s);

    find(u"folder-"_s + folderId)->click();
    ASSERT_TRUE(waitUntil([&] { return find(u"export-"_s + fileId); }));
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"Plans"_s);
    saveScreenshot(*sheet(), u"library-folder"_s);

    // Clicking the file's row opens its page, whatever the object name suggests. The page is there
    // at once, but its preview comes later.
    find(u"export-"_s + fileId)->click();
    auto* page = find<LibraryFileViewWidget>(u"library-file"_s);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return page->view().preview().has_value(); }));
    auto* versions = page->findChild<QComboBox*>(u"file-version"_s);
    ASSERT_EQ(versions->count(), 2);
    // The newest version is on top although the server listed it last, so index 0 is v2 and index
    // 1 is v1.
    EXPECT_EQ(asRead(versions->itemText(0)), u"v2 · 2024-01-02 · Bo"_s);
    EXPECT_EQ(page->findChild<SelectableText*>(u"file-preview-text"_s)->text(),
              u"# Notes\n- ship it"_s);
    EXPECT_TRUE(page->findChild<QPushButton*>(u"file-edit"_s)->isVisible());
    saveScreenshot(*sheet(), u"library-file"_s);

    versions->setCurrentIndex(1);
    // Qt emits activated only when a person chooses an item, not on setCurrentIndex, so the test
    // has to emit the signal itself.
    Q_EMIT versions->activated(1);
    // The edit button is hidden for an older version. Going back to index 0 below brings it back
    // for the next step.
    EXPECT_FALSE(page->findChild<QPushButton*>(u"file-edit"_s)->isVisible());
    page->findChild<QPushButton*>(u"file-copy-reference"_s)->click();
    EXPECT_EQ(page->findChild<QPushButton*>(u"file-copy-reference"_s)->text(),
              u"Reference copied"_s);
    versions->setCurrentIndex(0);
    Q_EMIT versions->activated(0);

    vudi.on("GET", u"/api/library/"_s + fileId + u"/download"_s, FakeReply{200, "hello", {}});
    page->findChild<QPushButton*>(u"file-edit"_s)->click();
    auto* editor = find<TextFileEditorWidget>(u"text-file-editor"_s);
    ASSERT_TRUE(editor);
    auto* text = editor->findChild<QPlainTextEdit*>(u"text-editor"_s);
    // The text field is shown only after the file's content has been fetched.
    ASSERT_TRUE(waitUntil([&] { return text->isVisible(); }));
    EXPECT_EQ(text->toPlainText(), u"hello"_s);
    text->setPlainText(u"hello, world"_s);
    // The bullet marks unsaved typing. While it is there, the way back is disabled.
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"• notes.md"_s);
    EXPECT_FALSE(find(u"navigation-back"_s)->isEnabled());
    // Neither Escape nor the window's close button throws the typing away.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window->sheetHost(), &escape);
    // QWidget::close returns false when the widget refuses to close.
    EXPECT_FALSE(window->sheetHost()->close());
    ASSERT_TRUE(sheet() && sheet()->isVisible());
    EXPECT_EQ(text->toPlainText(), u"hello, world"_s);
    saveScreenshot(*sheet(), u"library-editor"_s);

    // These answers must be set before the click on save. The upload's answer names version three
    // as current, and the new version list contains it, so the page below the editor can pick it.
    QJsonObject saved = fileEntry();
    saved.insert(u"currentVersionId"_s, versionThree);
    saved.insert(u"version"_s, 3);
    vudi.on("POST", u"/api/library/upload"_s, FakeReply::json(200, listAnswer({saved})));
    vudi.on("GET", u"/api/library/"_s + fileId + u"/versions"_s,
            FakeReply::json(
                200, QJsonObject{{u"versions"_s, QJsonArray{version(versionOne, 1, u"Ann"_s),
                                                            version(versionTwo, 2, u"Bo"_s),
                                                            version(versionThree, 3, u"Me"_s)}}}));
    editor->findChild<QPushButton*>(u"text-save"_s)->click();
    ASSERT_TRUE(waitUntil([&] { return page->view().version() == versionThree; }));
    // The save ends once the page has reloaded; then the editor may be left.
    ASSERT_TRUE(waitUntil([&] { return find(u"navigation-back"_s)->isEnabled(); }));
    EXPECT_EQ(find<QLabel>(u"navigation-title"_s)->text(), u"notes.md"_s);
    find(u"navigation-back"_s)->click();
    // The list box is the same widget as before the edit: the page stayed alive under the editor
    // and filled it again.
    EXPECT_EQ(asRead(versions->itemText(0)), u"v3 · 2024-01-03 · Me"_s);
}

// The Tools sheet's row pushes the same library, rooted at the person's own files.
TEST_F(LibraryWidgetTest, APersonOpensTheLibraryFromTheToolsSheet)
{
    window->view().setSheet(Sheet(u"tools"_s));
    SheetHost* host = window->sheetHost();
    ASSERT_TRUE(host);
    // The row is found by its visible text, so changing that wording breaks this test.
    const QList<QPushButton*> buttons = host->findChildren<QPushButton*>();
    const auto row = std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* button) {
        return button->text() == u"File history and sharing"_s;
    });
    ASSERT_NE(row, buttons.end());
    (*row)->click();
    // Searches the whole host and not through find(), which would look only inside a library sheet
    // widget.
    ASSERT_TRUE(waitUntil(
        [&] { return window->sheetHost()->findChild<QPushButton*>(u"folder-"_s + folderId); }));
    EXPECT_EQ(window->sheetHost()->findChild<QLabel*>(u"navigation-title"_s)->text(),
              u"My files"_s);
}

// A file's name that has room beside it is shown whole, so that two files that differ near the
// end of their names are told apart.
TEST_F(LibraryWidgetTest, AFilesNameWithRoomIsShownWhole)
{
    const QString name = u"Garden budget and seed orders for the allotment, v2.xlsx"_s;
    // Only the name differs from the usual file, and this answer replaces the listing for every
    // place, so the file is already in the root.
    QJsonObject file = fileEntry();
    file.insert(u"name"_s, name);
    vudi.on("GET", u"/api/library"_s, FakeReply::json(200, listAnswer({file})));
    window->view().setSheet(Sheet(u"library"_s));
    PlainButton* row = nullptr;
    // Looks the row up again in each round and keeps the pointer for the checks below. Being found
    // is not enough, since its width counts only once it is visible.
    ASSERT_TRUE(waitUntil([&] {
        row = find<PlainButton>(u"export-"_s + fileId);
        return row && row->isVisible();
    }));
    // Lets pending layout work finish before widths are measured.
    QApplication::processEvents();
    // Makes sure that the case is a fair one: with less than 120 pixels to spare beside the name,
    // shortening it could be right.
    ASSERT_GT(row->window()->width(), row->fontMetrics().horizontalAdvance(name) + 120);
    EXPECT_EQ(row->shownText(), name);
}

// The name dialog and the trash confirmation, as a person answers them, send their writes and
// reload the folder.
TEST_F(LibraryWidgetTest, APersonAddsAFolderAndMovesOneToTheTrash)
{
    window->findChild<QPushButton*>(u"open-files"_s)->click();
    ASSERT_TRUE(sheet());
    ASSERT_TRUE(waitUntil([&] { return find(u"folder-"_s + folderId); }));
    // The fixture answers only reads, so the two writes get their answers here.
    vudi.on("POST", u"/api/library/folders"_s, FakeReply::json(200, folderEntry()));
    vudi.on("PATCH", u"/api/library/"_s + folderId, FakeReply::json(200, folderEntry()));

    find(u"library-new-folder"_s)->click();
    auto* dialog = find<QInputDialog>(u"library-name-dialog"_s);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), u"New folder"_s);
    dialog->setTextValue(u"Receipts"_s);
    saveScreenshot(*dialog, u"library-name-dialog"_s);
    // Stands in for pressing the dialog's OK button.
    dialog->accept();
    ASSERT_TRUE(waitUntil([&] { return !vudi.requestsTo(u"/api/library/folders"_s).isEmpty(); }));
    EXPECT_EQ(vudi.requestsTo(u"/api/library/folders"_s).first().json(),
              (QJsonObject{{u"name"_s, u"Receipts"_s}}));
    // The view runs one action at a time and drops others, so the move to the trash has to wait
    // until the new folder is done.
    ASSERT_TRUE(waitUntil([&] { return !sheet()->root().view().busy(); }));

    auto* actions = find<QToolButton>(u"actions-"_s + folderId);
    ASSERT_TRUE(actions);
    QAction* trash = actions->menu()->findChild<QAction*>(u"move-to-trash"_s);
    ASSERT_TRUE(trash);
    // A folder's menu has no export entry.
    EXPECT_FALSE(actions->menu()->findChild<QAction*>(u"export-copy"_s));
    trash->trigger();
    auto* confirm = find<QMessageBox>(u"library-trash-confirmation"_s);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(asRead(confirm->text()), u"Move “Plans” to trash?"_s);
    // Choosing the menu entry only opens the question. The write is sent after this button is
    // pressed.
    confirm->findChild<QPushButton*>(u"library-trash-confirm"_s)->click();
    ASSERT_TRUE(
        waitUntil([&] { return !vudi.requestsTo(u"/api/library/"_s + folderId).isEmpty(); }));
    EXPECT_EQ(vudi.requestsTo(u"/api/library/"_s + folderId).first().json().value(u"trashed"_s),
              QJsonValue(true));
    ASSERT_TRUE(waitUntil([&] { return !sheet()->root().view().busy(); }));
    // The first listing, the reload after the new folder and the reload after the move to the
    // trash.
    EXPECT_EQ(vudi.requestsTo(u"/api/library"_s).size(), 3);
}

} // namespace LibraryWidgetTestLocal
