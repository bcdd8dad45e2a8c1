/*
 * Puts the automations sheet behind the "schedules" row that the registry already holds, keeping
 * the row's other settings.
 */
#include "app/automations/AutomationScreens.h"

#include "app/automations/AutomationsSheetWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"

void registerAutomationScreens(ScreenRegistry& screens)
{
    const QString name = QStringLiteral("schedules");
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    // The row must be registered before this runs; otherwise nothing is added.
    if (!listed)
        return;
    ToolsRow row = *listed;
    row.page.reset();
    // An empty identifier becomes "tools-schedules".
    if (row.identifier.isEmpty())
        row.identifier = QStringLiteral("tools-") + name;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        Workspace* workspace = &request.workspace;
        return new AutomationsSheetWidget(
            workspace->sharedApi(), workspace->chatList(),
            [workspace] { return workspace->account(); }, workspace->clock(), parent);
    };
    screens.add(name, std::move(row));
}
