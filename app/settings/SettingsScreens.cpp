/*
 * Builds the settings pages and puts them in the screen registry. wrapRow() takes a listed Tools
 * row and swaps its screen for one that builds the tab's page and frames it with the web link.
 * ownPage() chooses the page, and the row's earlier screen serves the tabs it has none for. Pages
 * reach the workspace through the functions and references of a SettingsRequest. Rows must be
 * listed before registerSettingsScreens() runs, because a missing row is passed over.
 */
#include "app/settings/SettingsScreens.h"

#include "app/kit/EngineScreens.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/settings/AccessSettingsWidget.h"
#include "app/settings/AppearanceSettingsWidget.h"
#include "app/settings/BrowserSettingsWidget.h"
#include "app/settings/ChatDefaultsSettingsWidget.h"
#include "app/settings/EmailSettingsWidget.h"
#include "app/settings/NotificationSettingsWidget.h"
#include "app/settings/NotificationSwitch.h"
#include "app/settings/PreferencesViewWidget.h"
#include "app/settings/ProfileSettingsWidget.h"
#include "app/settings/SettingsScreenWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/Workspace.h"
#include "client/api/Change.h"

#include <QPointer>
#include <QTimeZone>

SettingsRequest settingsRequest(Workspace& workspace)
{
    Workspace* shown = &workspace;
    // The values must follow the order of the struct's members. The functions ask the workspace at
    // each call, so a replaced account is seen. They hold a plain pointer, and the lists and
    // drafts are references, so the workspace must outlive the request and the pages that keep it.
    return SettingsRequest{
        workspace.sharedApi(),
        [shown] { return shown->account(); },
        [shown](Change change) { return shown->saveAccount(std::move(change)); },
        [shown](QObject* receiver, std::function<void()> redraw) {
            // With `receiver` as context the connection ends when the receiver is destroyed, so a
            // closed page is not redrawn.
            return QObject::connect(shown, &Workspace::accountChanged, receiver, std::move(redraw));
        },
        workspace.chatList(),
        workspace.alerts(),
        workspace.drafts(),
        [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); },
    };
}

namespace {

using Apply = std::function<void()>;

// The switches other areas put below the in-app alert switch.
QList<QWidget*> notificationSwitches(const ScreenRegistry* screens, Workspace& workspace)
{
    // Each call makes new switches without a parent, so a list belongs to the one page it is given
    // to.
    QList<QWidget*> switches;
    if (!screens)
        return switches;
    // A name whose entry is not found or is empty is skipped, since calling an empty entry would
    // fail.
    for (const QString& name : screens->names<NotificationSwitch>())
        if (const NotificationSwitch* make = screens->find<NotificationSwitch>(name); make && *make)
            switches.append((*make)(workspace));
    return switches;
}

// Declared ahead because the calls form a circle: ownPage() makes the notifications page, whose
// callback calls presentTab(), which calls ownPage().
QWidget* ownPage(ServerPage::Preference tab, Workspace& workspace, const Apply& applyAppearance,
                 const ScreenRegistry* screens);

// The settings of one tab in a sheet of their own over `from`'s window.
void presentTab(Workspace& workspace, ServerPage::Preference tab, QWidget* from,
                const Apply& applyAppearance, const ScreenRegistry* screens)
{
    QWidget* page = ownPage(tab, workspace, applyAppearance, screens);
    if (!page)
        page = ScreenRegistry::placeholder(nullptr);
    auto* screen = new SettingsScreenWidget(workspace, tab, page);
    SheetHost::present(screen, ServerPage::title(tab), from->window(), QSize(540, 600));
}

QWidget* notifications(Workspace& workspace, const Apply& applyAppearance,
                       const ScreenRegistry* screens)
{
    // The callback is needed to construct the page, before there is a page to point to. Both share
    // this holder, which is filled in afterwards. Its QPointer turns null when the page is
    // destroyed, and the callback then does nothing.
    auto from = std::make_shared<QPointer<QWidget>>();
    Workspace* shown = &workspace;
    const QList<QWidget*> switches = notificationSwitches(screens, workspace);
    auto* page = new NotificationSettingsWidget(
        workspace.alerts(),
        [from, shown, applyAppearance, screens] {
            if (*from)
                presentTab(*shown, ServerPage::Preference::Email, *from, applyAppearance, screens);
        },
        switches);
    *from = page;
    return page;
}

// The web panel of a coworker's access page opens over the page's window.
QWidget* access(Workspace& workspace)
{
    // The same late-filled holder as in notifications(): the callback is made before the page and
    // must notice when the page is gone.
    auto from = std::make_shared<QPointer<QWidget>>();
    Workspace* shown = &workspace;
    auto* page = new AccessSettingsWidget(
        settingsRequest(workspace), [from, shown](ServerPage place, std::function<void()> closed) {
            if (!*from)
                return;
            QWidget* panel = EngineScreens::webPanel(*shown, place);
            SheetHost* host =
                SheetHost::present(panel, QStringLiteral("Open on web"), (*from)->window());
            // finished is emitted whether the dialog is accepted or rejected, so the page hears of
            // the panel closing either way.
            QObject::connect(host, &QDialog::finished, host, [closed] { closed(); });
        });
    *from = page;
    return page;
}

// The page of a tab this area draws; none for the tabs other areas draw.
QWidget* ownPage(ServerPage::Preference tab, Workspace& workspace, const Apply& applyAppearance,
                 const ScreenRegistry* screens)
{
    // Pages are made without a parent; the SettingsScreenWidget around them takes them over
    // through its layout.
    switch (tab) {
    case ServerPage::Preference::Profile:
        return new ProfileSettingsWidget(settingsRequest(workspace));
    case ServerPage::Preference::Appearance:
        return new AppearanceSettingsWidget(workspace.preferences(), applyAppearance);
    case ServerPage::Preference::Notifications:
        return notifications(workspace, applyAppearance, screens);
    case ServerPage::Preference::Defaults:
        return new ChatDefaultsSettingsWidget(settingsRequest(workspace));
    case ServerPage::Preference::Email:
        return new EmailSettingsWidget(settingsRequest(workspace));
    case ServerPage::Preference::Access:
        return access(workspace);
    case ServerPage::Preference::Browsers:
        return new BrowserSettingsWidget(settingsRequest(workspace));
    default:
        return nullptr;
    }
}

// Each settings row of the Tools sheet shows its tab under "Open on web": this area's page, or
// the page another area registered for the row, or the placeholder while none does.
void wrapRow(ScreenRegistry& screens, ServerPage::Preference tab, const Apply& applyAppearance)
{
    // This must equal the name the row was listed under, or the row is not found and keeps its
    // screen unwrapped.
    const QString name = QStringLiteral("settings-") + ServerPage::rawValue(tab);
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // Works on a copy, because the registry hands out a const entry; the changed row is added
    // again under the same name below.
    ToolsRow row = *listed;
    // The earlier screen is kept apart so that the new one can call it for a tab without a page of
    // its own.
    ScreenRegistry::Screen<ToolsRequest> inner = std::move(row.screen);
    // The registry outlives every window, and so every page made from it.
    const ScreenRegistry* registry = &screens;
    // Captures by value, since the screen is called long after wrapRow() has returned and its
    // parameters are gone.
    row.screen = [tab, inner, applyAppearance, registry](const ToolsRequest& request,
                                                         QWidget* parent) -> QWidget* {
        // Tries this area's page, then the row's earlier screen, then the placeholder. The page is
        // built at each opening, so it starts with fresh state.
        QWidget* page = ownPage(tab, request.workspace, applyAppearance, registry);
        if (!page)
            page = inner ? inner(request, nullptr) : ScreenRegistry::placeholder(nullptr);
        return new SettingsScreenWidget(request.workspace, tab, page, parent);
    };
    screens.add(name, std::move(row));
}

} // namespace

void registerSettingsScreens(ScreenRegistry& screens, std::function<void()> applyAppearance)
{
    for (const ServerPage::Preference tab : ServerPage::allPreferences())
        wrapRow(screens, tab, applyAppearance);
    // Captures nothing: the workspace and the registry come with each request, so the sheet
    // belongs to the window that asked for it.
    screens.addScreen<SheetRequest>(QStringLiteral("preferences"), [](const SheetRequest& request,
                                                                      QWidget* parent) {
        return new PreferencesViewWidget(settingsRequest(request.workspace),
                                         notificationSwitches(&request.screens, request.workspace),
                                         parent);
    });
}
