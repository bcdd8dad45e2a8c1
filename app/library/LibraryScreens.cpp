/*
 * Registers the library's entry points: its sheet, its row among the tools, the project files page
 * and the editor for workspace files. The first three build their request through personalRoot and
 * so share the same choosers and clipboard function, differing in place, title or how they close.
 * The editor gets its API from its caller instead. The tools row has to be in the registry before
 * registerLibraryScreens runs, because it is amended here and not created.
 */
#include "app/library/LibraryScreens.h"

#include "app/chatfiles/ProjectFilesPage.h"
#include "app/chatfiles/TransfersRequest.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/library/LibrarySheetWidget.h"
#include "app/library/LibraryViewWidget.h"
#include "app/library/TextEditorPresenting.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

// The one place the library's parts are taken from the workspace: the personal root.
LibraryRequest personalRoot(Workspace& workspace, std::function<void()> dismiss)
{
    // The projects are fetched later, each time the library asks, so the workspace has to outlive
    // the request. The same holds for the clock, which the request keeps by reference.
    Workspace* shown = &workspace;
    return LibraryRequest{
        workspace.sharedApi(),
        LibraryLocation{},
        QStringLiteral("My files"),
        [shown] { return shown->chatList().projects(); },
        workspace.clock(),
        [] {
            return QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                QStringLiteral("Upload"));
        },
        [](QString name) {
            // A full path makes the dialog open in the home folder with the name filled in:
            // "q1.txt" is proposed as that file in the home folder. A cancel returns an empty
            // string, as chooseSave promises.
            return QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                QStringLiteral("Export copy"),
                                                QDir::home().filePath(name));
        },
        copyPlainText,
        std::move(dismiss),
    };
}

// The window lists the row; this area gives it its screen.
void giveToolsRow(ScreenRegistry& screens)
{
    const QString name = QStringLiteral("library");
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // The registry's row is read-only, so a copy is changed and added under the same name. An
    // identifier the window has set is kept; otherwise it becomes "tools-library".
    ToolsRow row = *listed;
    row.page.reset();
    if (row.identifier.isEmpty())
        row.identifier = QStringLiteral("tools-") + name;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        return new LibrarySheetWidget(personalRoot(request.workspace, request.close), parent);
    };
    screens.add(name, std::move(row));
}

} // namespace

void registerLibraryScreens(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(
        QStringLiteral("library"), [](const SheetRequest& request, QWidget* parent) {
            // Copied, because the library calls it on closing, long after this function and its
            // borrowed request are done.
            const SheetRequest::Finish finish = request.finish;
            return new LibrarySheetWidget(
                personalRoot(request.workspace, [finish] { finish(std::nullopt); }), parent);
        });
    giveToolsRow(screens);
    screens.add(ProjectFilesPage::name(),
                ProjectFilesPage{[](Workspace& workspace, const QString& project,
                                    const QString& title, NavigationStack& stack) {
                    // The page goes onto the caller's stack and gets no dismiss function; place
                    // and title are then changed from the personal root to the project.
                    LibraryRequest request = personalRoot(workspace, {});
                    request.place = LibraryLocation{project, std::nullopt, false};
                    request.title = title;
                    stack.push(new LibraryViewWidget(std::move(request), &stack), title);
                }});
    screens.add(
        WorkspaceFileEditor::name(),
        WorkspaceFileEditor{[](std::shared_ptr<VudiAPI> api, TextDocument::Workspace file,
                               QWidget* over) {
            // Going by the order in LibraryFileView::editRequest, the empty third and fifth fields
            // are the callback after a save and the copy function, so this editor has neither.
            presentTextEditor(over, TextEditorRequest{std::move(api), std::move(file), {}, {}, {}});
        }});
}
