/*
 * Registers the transfers screen and gathers what it needs from the workspace: the API, the chat
 * list, the clock, error reporting and the two file dialogs. The request is put together anew each
 * time the screen is opened.
 */
#include "app/chatfiles/ChatFilesScreens.h"

#include "app/chatfiles/TransfersViewWidget.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/kit/ScreenRegistry.h"
#include "app/workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

std::function<void(TextDocument::Workspace, QWidget*)> editor(const ScreenRegistry& screens,
                                                              std::shared_ptr<VudiAPI> api)
{
    // Looked up at each opening, so an editor registered after this screen is still found. Without
    // one the result is an empty function.
    const WorkspaceFileEditor* registered =
        screens.find<WorkspaceFileEditor>(WorkspaceFileEditor::name());
    if (!registered || !registered->open)
        return {};
    // Copies the registered function and shares the API, so the closure does not depend on the
    // registry entry.
    return [open = registered->open, api](TextDocument::Workspace file, QWidget* over) {
        open(api, std::move(file), over);
    };
}

// The one place the screen's parts are taken from the workspace.
TransfersRequest transfersRequest(const ConversationSheetRequest& request,
                                  const ScreenRegistry& screens)
{
    // The closure below keeps this bare pointer, so the workspace must outlive the screen.
    Workspace* shown = &request.workspace;
    return TransfersRequest{
        shown->sharedApi(),
        request.chat,
        shown->chatList(),
        [shown](std::exception_ptr error) { shown->alerts().report(std::move(error)); },
        shown->clock(),
        [] {
            return QFileDialog::getOpenFileName(QApplication::activeWindow(),
                                                QStringLiteral("Upload here"));
        },
        [](QString name) {
            return QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                QStringLiteral("Save a copy"),
                                                QDir::home().filePath(name));
        },
        request.close,
        editor(screens, shown->sharedApi()),
    };
}

} // namespace

void registerChatFilesScreens(ScreenRegistry& screens)
{
    // The registry is captured by address and must stay in place as long as its screens can be
    // opened.
    const ScreenRegistry* registry = &screens;
    screens.addScreen<ConversationSheetRequest>(
        ConversationSheetRequest::transfers(),
        [registry](const ConversationSheetRequest& request, QWidget* parent) {
            return new TransfersViewWidget(transfersRequest(request, *registry), parent);
        });
}
