/*
 * Gives two rows already in the registry, the Research tool and the research tab of the settings,
 * the functions that build their pages. Each row is looked up, copied, given its new `screen` and
 * added again under the same name, so its other fields are kept. A row that is not found is
 * skipped, so both must be registered before registerResearchScreens() runs.
 */
#include "app/research/ResearchScreens.h"

#include "app/kit/ScreenRegistry.h"
#include "app/research/ResearchConnectionSettingsWidget.h"
#include "app/research/ResearchSheetWidget.h"
#include "app/web/WebFallbackWidget.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"

#include <QDesktopServices>
#include <QLayout>
#include <QTimeZone>
#include <QUrl>

namespace {

// The lists, the open chat and the clock are held by reference, so the workspace must outlive the
// pages built from this. The server client is shared instead.
ResearchRequest researchRequest(Workspace& workspace)
{
    return ResearchRequest{
        workspace.sharedApi(),
        workspace.chatList(),
        workspace.openChat(),
        workspace.clock(),
        [](const QUrl& url) { QDesktopServices::openUrl(url); },
        [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); },
    };
}

QString settingsRow()
{
    return QStringLiteral("settings-") + ServerPage::rawValue(ServerPage::Preference::Research);
}

void giveList(ScreenRegistry& screens)
{
    const QString name = QStringLiteral("research");
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    ToolsRow row = *listed;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        Workspace* workspace = &request.workspace;
        const ScreenRegistry* registry = &request.screens;
        // The request is copied because the connection page is built on a later click, when the
        // reference passed in may no longer be valid.
        const ToolsRequest connecting = request;
        // The notebook connection as the settings show it, with its "Open on web".
        const auto connectNotebook = [registry, connecting]() -> QWidget* {
            // The tab is looked up at the click and not at registration, so this finds the screen
            // that giveSettingsTab() put there whichever of the two ran first. Without one, a
            // placeholder is shown.
            const ToolsRow* tab = registry->find<ToolsRow>(settingsRow());
            return tab && tab->screen ? tab->screen(connecting, nullptr)
                                      : ScreenRegistry::placeholder(nullptr);
        };
        const auto extras = [workspace](QWidget* toolbar) {
            if (toolbar->layout())
                toolbar->layout()->addWidget(new WebFallbackWidget(
                    *workspace, ServerPage(ServerPage::Kind::Research), toolbar));
        };
        return new ResearchSheetWidget(researchRequest(*workspace), request.close, connectNotebook,
                                       extras, parent);
    };
    screens.add(name, std::move(row));
}

// The research tab of the settings: the settings area puts it under its "Open on web".
void giveSettingsTab(ScreenRegistry& screens)
{
    const ToolsRow* listed = screens.find<ToolsRow>(settingsRow());
    if (!listed)
        return;
    ToolsRow row = *listed;
    row.screen = [](const ToolsRequest& request, QWidget* parent) {
        return new ResearchConnectionSettingsWidget(researchRequest(request.workspace), parent);
    };
    screens.add(settingsRow(), std::move(row));
}

} // namespace

void registerResearchScreens(ScreenRegistry& screens)
{
    giveSettingsTab(screens);
    giveList(screens);
}
