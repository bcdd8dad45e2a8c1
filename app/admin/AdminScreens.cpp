/*
 * Connects the administration screens to the workspace and gives the "admin" row of the tools its
 * screen. adminRequest packs the api, the account and a factory for the web page into one
 * AdminRequest, which the pages are then built from. The callbacks hold the workspace through a
 * QPointer, so they may outlive it.
 */
#include "app/admin/AdminScreens.h"

#include "app/admin/AdminAccount.h"
#include "app/admin/AdminOnlyWidget.h"
#include "app/admin/AdminRequest.h"
#include "app/admin/AdminViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/web/WebFallbackWidget.h"
#include "app/window/ToolsRow.h"
#include "app/workspace/AccountReader.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

// The one place the screens' seams are taken from the workspace.
AdminRequest adminRequest(Workspace& workspace)
{
    // Turns null when the workspace is destroyed. Reading the account then gives an empty Record,
    // and writing it does nothing.
    const QPointer<Workspace> shown(&workspace);
    auto account =
        std::make_shared<AdminAccount>([shown] { return shown ? shown->account() : Record(); },
                                       [shown](Record changed) {
                                           if (shown)
                                               shown->setAccount(std::move(changed));
                                       },
                                       accountReader(workspace));
    // The account is the receiver, so the connection ends with its last shared owner.
    QObject::connect(&workspace, &Workspace::accountChanged, account.get(),
                     &AdminAccount::announce);
    return AdminRequest{
        workspace.sharedApi(),
        account,
        [shown](QWidget* parent) -> QWidget* {
            // Callers can get a null widget here, once the workspace is gone.
            if (!shown)
                return nullptr;
            return new WebFallbackWidget(*shown, ServerPage(ServerPage::Kind::Admin), parent);
        },
    };
}

// Adds to a row that is already registered; when there is none under this name, nothing is
// registered.
void registerAdminScreens(ScreenRegistry& screens)
{
    const QString name = QStringLiteral("admin");
    const ToolsRow* listed = screens.find<ToolsRow>(name);
    if (!listed)
        return;
    // Works on a copy, as the found row is const, and adds it back under the same name. An
    // identifier already set is kept.
    ToolsRow row = *listed;
    if (row.identifier.isEmpty())
        row.identifier = QStringLiteral("tools-admin");
    // Runs for each opening of the screen, so each one gets a fresh request and account. The inner
    // factory captures the request by value, which keeps both shared objects alive for as long as
    // it exists.
    row.screen = [](const ToolsRequest& request, QWidget* parent) -> QWidget* {
        const AdminRequest admin = adminRequest(request.workspace);
        return new AdminOnlyWidget(
            admin.account, [admin] { return new AdminViewWidget(admin); }, request.back, parent);
    };
    screens.add(name, std::move(row));
}
