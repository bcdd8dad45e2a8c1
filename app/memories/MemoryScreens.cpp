/*
 * Hooks one memories widget into two places of the registry. A request with a project shows that
 * project's memories, and one without a project serves the account's settings row.
 */
#include "app/memories/MemoryScreens.h"

#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/memories/MemoriesViewWidget.h"
#include "app/memories/ProjectMemoriesPage.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"

void registerMemoryScreens(ScreenRegistry& screens)
{
    screens.add(ProjectMemoriesPage::name(),
                ProjectMemoriesPage{[](std::shared_ptr<VudiAPI> api, const QString& project,
                                       NavigationStack& stack) {
                    stack.push(new MemoriesViewWidget(MemoriesRequest{std::move(api), project}),
                               QStringLiteral("Memories"));
                }});
    // The name must match the one the settings row was registered under; if no such row exists
    // yet, the account screen is left out without an error.
    const QString name =
        QStringLiteral("settings-") + ServerPage::rawValue(ServerPage::Preference::Memories);
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // The found row is const, so a copy gets the new screen function, keeps its other fields and
    // is added under the same name.
    ToolsRow row = *listed;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        return new MemoriesViewWidget(MemoriesRequest{request.workspace.sharedApi(), std::nullopt},
                                      parent);
    };
    screens.add(name, std::move(row));
}
