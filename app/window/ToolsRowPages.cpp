#include "app/window/ToolsRowPages.h"

#include "app/kit/ScreenRegistry.h"
#include "app/web/PageRequest.h"
#include "app/window/ToolsRequest.h"
#include "app/window/ToolsRow.h"

namespace {

// The name the row of `page` is registered under.
QString rowOf(const ServerPage& page)
{
    switch (page.kind()) {
    case ServerPage::Kind::Files:
        return QStringLiteral("library");
    case ServerPage::Kind::Research:
        return QStringLiteral("research");
    case ServerPage::Kind::Admin:
        return QStringLiteral("admin");
    case ServerPage::Kind::Settings:
        return QStringLiteral("settings-") + ServerPage::rawValue(*page.tab());
    default:
        return QString();
    }
}

} // namespace

void registerToolsRowPages(ScreenRegistry& screens)
{
    // The registry outlives every screen it makes.
    const ScreenRegistry* registry = &screens;
    screens.addScreen<PageRequest>(
        PageRequest::toolsRow(),
        [registry](const PageRequest& request, QWidget* parent) -> QWidget* {
            const ToolsRow* row = registry->find<ToolsRow>(rowOf(request.page));
            if (!row || !row->screen)
                return ScreenRegistry::placeholder(parent);
            // Inside a page sheet both ways out of the row's screen close the sheet.
            const PageRequest::Finish finish = request.finish;
            const std::function<void()> leave = [finish] {
                finish(std::nullopt);
            };
            const ToolsRequest tools{request.workspace, *registry, leave, leave};
            return row->screen(tools, parent);
        });
}
