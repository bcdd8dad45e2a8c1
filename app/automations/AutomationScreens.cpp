#include "app/automations/AutomationScreens.h"

#include "app/automations/AutomationsSheetWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/web/PageSheetWidget.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"
#include "client/documents/ServerPage.h"

#include <QPointer>
#include <memory>

void registerAutomationScreens(ScreenRegistry& screens)
{
    const QString name = QStringLiteral("schedules");
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    ToolsRow row = *listed;
    row.page.reset();
    if (row.identifier.isEmpty())
        row.identifier = QStringLiteral("tools-") + name;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        Workspace* workspace = &request.workspace;
        const ScreenRegistry* registry = &request.screens;
        auto shown = std::make_shared<QPointer<QWidget>>();
        // Until the app has its own editor, creating and editing happen on the server's page.
        const auto openOnWeb = [workspace, registry, shown] {
            PageSheetWidget::present(
                *workspace, *registry, ServerPage(ServerPage::Kind::Schedules),
                [](std::optional<Record>) {}, *shown ? (*shown)->window() : nullptr);
        };
        auto* sheet = new AutomationsSheetWidget(workspace->sharedApi(), workspace->chatList(),
                                                 openOnWeb, parent);
        *shown = sheet;
        return sheet;
    };
    screens.add(name, std::move(row));
}
