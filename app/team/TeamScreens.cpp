/*
 * Registers the factories for the two team sheets and for server pages. Both sheets build the same
 * widget and differ only in the panel it opens on; each opening derives a new TeamRequest from its
 * own sheet request, so every widget has its own callbacks.
 */
#include "app/team/TeamScreens.h"

#include "app/kit/ScreenRegistry.h"
#include "app/team/TeamPage.h"
#include "app/team/TeamView.h"
#include "app/team/TeamViewWidget.h"
#include "app/web/PageRequest.h"
#include "app/window/SheetRequest.h"

namespace {

void addHome(ScreenRegistry& screens, const QString& sheet, int panel)
{
    // panel is captured by value, since the factory runs after addHome has returned.
    screens.addScreen<SheetRequest>(sheet, [panel](const SheetRequest& request, QWidget* parent) {
        return new TeamViewWidget(
            TeamRequest::from(request.workspace, request.screens, request.finish), panel, parent);
    });
}

} // namespace

void registerTeamScreens(ScreenRegistry& screens)
{
    addHome(screens, QStringLiteral("team"), TeamView::Roster);
    addHome(screens, QStringLiteral("inbox"), TeamView::Attention);
    // The registry is made at start-up and outlives every screen it makes.
    const ScreenRegistry* registry = &screens;
    screens.addScreen<PageRequest>(PageRequest::screen(),
                                   [registry](const PageRequest& request, QWidget* parent) {
                                       return TeamPage::make(request, *registry, parent);
                                   });
}
