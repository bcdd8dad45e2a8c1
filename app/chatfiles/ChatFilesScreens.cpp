#include "app/chatfiles/ChatFilesScreens.h"

#include "app/chatfiles/TransfersViewWidget.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/kit/ScreenRegistry.h"
#include "app/workspace/Workspace.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

namespace {

// The one place the screen's parts are taken from the workspace.
TransfersRequest transfersRequest(const ConversationSheetRequest& request)
{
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
    };
}

} // namespace

void registerChatFilesScreens(ScreenRegistry& screens)
{
    screens.addScreen<ConversationSheetRequest>(
        ConversationSheetRequest::transfers(),
        [](const ConversationSheetRequest& request, QWidget* parent) {
            return new TransfersViewWidget(transfersRequest(request), parent);
        });
}
