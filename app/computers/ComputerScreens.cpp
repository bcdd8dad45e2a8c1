/*
 * Registers the computers area's screens with the ScreenRegistry, as functions that build a widget
 * only when a request arrives. Two screens are added outright, while two rows of the Tools sheet
 * are looked up and altered, so those rows must be in the registry before registerComputerScreens
 * runs.
 */
#include "app/computers/ComputerScreens.h"

#include "app/computers/ComputerSettingsWidget.h"
#include "app/computers/ComputersSheetWidget.h"
#include "app/computers/FileInspectorWidget.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"

namespace {

// The one place the screens' parts are taken from the workspace.
ComputersRequest computersRequest(const SheetRequest& request)
{
    Workspace& workspace = request.workspace;
    // The function below keeps this pointer and asks for the account when it is called, not when
    // the sheet opens. The workspace therefore has to outlive the request.
    Workspace* shown = &workspace;
    return ComputersRequest{
        workspace.sharedApi(),
        workspace.chatList(),
        workspace.openChat(),
        workspace.drafts(),
        workspace.alerts(),
        workspace.controller(),
        [shown] { return shown->account(); },
        request.finish,
        request.viewSessions,
    };
}

// The window lists the row as a server page; this area shows it with its own screen.
void give(ScreenRegistry& screens, const QString& name, ComputerSettingsWidget::Root root)
{
    // A name that is not registered yet is passed over without a sign, and its row then gets no
    // screen from here.
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // Works on a copy, so the other fields of the listed row are kept when it is added again under
    // the same name.
    ToolsRow row = *listed;
    row.page.reset();
    // An identifier already set is kept; otherwise "computer-settings" becomes
    // "tools-computer-settings".
    if (row.identifier.isEmpty())
        row.identifier = QStringLiteral("tools-") + name;
    // The root is captured by value because the function runs long after give() has returned.
    row.screen = [root](const ToolsRequest& request, QWidget* parent) {
        return new ComputerSettingsWidget(request.workspace.sharedApi(),
                                          request.workspace.chatList(), root, parent);
    };
    screens.add(name, std::move(row));
}

} // namespace

void registerComputerScreens(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(
        QStringLiteral("computers"), [](const SheetRequest& request, QWidget* parent) {
            return new ComputersSheetWidget(computersRequest(request), parent);
        });
    screens.addScreen<ConversationSheetRequest>(
        ConversationSheetRequest::fileInspector(),
        [](const ConversationSheetRequest& request, QWidget* parent) {
            return new FileInspectorWidget(request.workspace.sharedApi(),
                                           request.workspace.alerts(), request.chat, request.close,
                                           parent);
        });
    give(screens, QStringLiteral("computer-settings"), ComputerSettingsWidget::Root::Computers);
    give(screens, QStringLiteral("voda-permissions"), ComputerSettingsWidget::Root::Permissions);
}
