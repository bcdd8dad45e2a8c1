/*
 * Hooks the sharing code into the main window and the settings. The callbacks registered here hold
 * the receiver as a plain pointer, so the receiver must outlive them.
 */
#include "app/sharing/SharingScreens.h"

#include "app/kit/ScreenRegistry.h"
#include "app/settings/NotificationSwitch.h"
#include "app/share/Handoff.h"
#include "app/sharing/BackgroundAlertToggleWidget.h"
#include "app/sharing/HandoffRoutesWidget.h"
#include "app/window/ClientView.h"
#include "app/window/WindowAttachment.h"
#include "app/workspace/Workspace.h"

HandoffRequest handoffRequest(Workspace& workspace)
{
    // The request gets a callback that reads the account when it is called, not a value fixed now.
    // The callback keeps a plain pointer, so the workspace must outlive it.
    Workspace* shown = &workspace;
    return HandoffRequest{
        workspace,
        workspace.api(),
        [shown] { return shown->account(); },
        workspace.chatList(),
        workspace.alerts(),
        workspace.drafts(),
    };
}

void registerSharingScreens(ScreenRegistry& screens, SharedItems& shared, ApplicationFront front)
{
    // Tests of the other areas hand the session a recording stand-in, which has no routes.
    auto* handoff = dynamic_cast<Handoff*>(&shared);
    // A null result of the cast means another kind of receiver, and then neither screen is added.
    if (!handoff)
        return;
    screens.add<WindowAttachment>(
        QStringLiteral("handoff-routes"),
        WindowAttachment([handoff, front](ClientView& view, QWidget& window) {
            new HandoffRoutesWidget(*handoff, view, window, front);
        }));
    screens.add<NotificationSwitch>(
        QStringLiteral("background-alerts"), NotificationSwitch([handoff](Workspace&) -> QWidget* {
            return new BackgroundAlertToggleWidget(handoff->backgroundAlerts());
        }));
}
