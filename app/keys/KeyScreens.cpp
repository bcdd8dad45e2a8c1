/*
 * Fills in the screens of three settings rows already listed in the registry. Each row gets a
 * factory that builds its page when asked, with a KeysRequest made from the workspace of that
 * request. The rows must be listed before registerKeyScreens() runs, because a name that is not
 * found is passed over silently.
 */
#include "app/keys/KeyScreens.h"

#include "app/keys/ApiKeySettingsWidget.h"
#include "app/keys/GitKeySettingsWidget.h"
#include "app/keys/McpSettingsWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The one place the pages' seams are taken from the workspace.
KeysRequest keysRequest(Workspace& workspace)
{
    // The lambdas read the account and projects afresh on each call through a bare pointer, so the
    // workspace must outlive the pages built from it.
    Workspace* shown = &workspace;
    return KeysRequest{
        workspace.sharedApi(),
        [shown] { return shown->account(); },
        [shown] { return shown->chatList().projects(); },
        [](const QString& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        },
    };
}

// The window lists the row; this area gives it its screen.
void give(ScreenRegistry& screens, const QString& name, ScreenRegistry::Screen<ToolsRequest> screen)
{
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // The listed row is const, so a copy takes the screen and is added under the same name with
    // its other fields kept.
    ToolsRow row = *listed;
    row.screen = std::move(screen);
    screens.add(name, std::move(row));
}

} // namespace

void registerKeyScreens(ScreenRegistry& screens)
{
    give(screens, QStringLiteral("settings-git"), [](const ToolsRequest& request, QWidget* parent) {
        return new GitKeySettingsWidget(keysRequest(request.workspace), parent);
    });
    give(screens, QStringLiteral("settings-api-keys"),
         [](const ToolsRequest& request, QWidget* parent) {
             return new ApiKeySettingsWidget(keysRequest(request.workspace), parent);
         });
    give(screens, QStringLiteral("settings-mcps"),
         [](const ToolsRequest& request, QWidget* parent) {
             return new McpSettingsWidget(keysRequest(request.workspace), parent);
         });
}
