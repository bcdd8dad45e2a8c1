/*
 * Builds the main window over the fake server and walks through it to an administration page. The
 * constructor registers replies and screens first and then shows the window. openPage() gets the
 * hub from openHub(), which puts up the Tools sheet and clicks its row; a missing sheet or row
 * comes back as null for the test to assert on. shown() is for widgets that appear only after a
 * while.
 */
#pragma once

#include "app/admin/AdminViewWidget.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/shell/ScreenAreas.h"
#include "app/window/ClientViewWidget.h"
#include "app/window/ToolsViewWidget.h"
#include "tests/app/admin/AdminFixture.h"
#include "tests/support/FakeNetworkPath.h"

#include <QPushButton>

// The administration reached the way a person reaches it: the main window's Tools sheet, its
// "Administration" row, then a row of the hub.
class AdminWindow : public AdminFixture
{
protected:
    AdminWindow()
    {
        const QJsonObject empty;
        for (const char* path : {"/api/chats", "/api/projects", "/api/models", "/api/voda/status",
                                 "/api/voda/devices", "/api/voda/workspaces", "/api/voda/models"})
            vudi.on("GET", QString::fromLatin1(path), FakeReply::json(200, empty));
        // The server still says what the account is.
        vudi.on("GET", u"/api/auth/me"_s,
                FakeReply::json(200, QJsonObject{{u"user"_s, workspace->account().fields()}}));
        // The window is given this registry when it is built, so the screens go in first.
        registerScreenAreas(screens, [] {});
        window = std::make_unique<ClientViewWidget>(*workspace, ClientViewWidget::Root{},
                                                    std::make_unique<FakeNetworkPath>(), screens);
        window->resize(900, 720);
        window->show();
    }

    // Closes the window while the registry, the workspace and the fake server still exist.
    ~AdminWindow() override { window.reset(); }

    ToolsViewWidget* tools() const
    {
        return window->sheetHost() ? window->sheetHost()->findChild<ToolsViewWidget*>() : nullptr;
    }

    AdminViewWidget* openHub()
    {
        window->view().setSheet(Sheet(u"tools"_s));
        ToolsViewWidget* sheet = tools();
        if (!sheet)
            return nullptr;
        auto* row = sheet->findChild<QPushButton*>(u"tools-admin"_s);
        if (!row)
            return nullptr;
        row->click();
        return sheet->current()->findChild<AdminViewWidget*>();
    }

    // The page of the hub's row `title`, as the hub shows it.
    template <class Page> Page* openPage(const QString& title)
    {
        AdminViewWidget* hub = openHub();
        if (!hub)
            return nullptr;
        // The title is part of the button's object name, so it has to match the row exactly:
        // "Server Vantry" looks for "admin-Server Vantry".
        hub->findChild<QPushButton*>(u"admin-"_s + title)->click();
        return hub->findChild<Page*>();
    }

    template <class T> T* shown(QWidget* in, const QString& name)
    {
        T* found = nullptr;
        // The lookup is repeated because the widget may not exist yet. The last one found is
        // returned even if it never became visible.
        waitUntil([&] {
            found = in->findChild<T*>(name);
            return found && found->isVisible();
        });
        return found;
    }

    ScreenRegistry screens;
    std::unique_ptr<ClientViewWidget> window;
};
