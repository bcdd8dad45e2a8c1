#include "app/computers/ComputerScreens.h"

#include "app/computers/ComputersSheetWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/SheetRequest.h"
#include "app/workspace/Workspace.h"

namespace {

// The one place the screens' parts are taken from the workspace.
ComputersRequest computersRequest(const SheetRequest& request)
{
    Workspace& workspace = request.workspace;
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

} // namespace

void registerComputerScreens(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(
        QStringLiteral("computers"), [](const SheetRequest& request, QWidget* parent) {
            return new ComputersSheetWidget(computersRequest(request), parent);
        });
}
