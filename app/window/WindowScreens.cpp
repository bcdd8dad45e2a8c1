/*
 * Registers the window's sheets by name, each with a function that builds its widget from a
 * SheetRequest and a parent, and then the Tools rows and their pages. Three of the names,
 * "create", "modify" and "project", share ChatFormWidget and differ only in the project, chat and
 * flag they pass to it.
 */
#include "app/window/WindowScreens.h"

#include "app/conversation/links/LinkViewWidget.h"
#include "app/kit/ScreenRegistry.h"
#include "app/window/ChatFormWidget.h"
#include "app/window/SheetRequest.h"
#include "app/window/ToolsRowPages.h"
#include "app/window/ToolsRows.h"
#include "app/window/ToolsViewWidget.h"

void registerWindowScreens(ScreenRegistry& screens)
{
    screens.addScreen<SheetRequest>(
        QStringLiteral("create"), [](const SheetRequest& request, QWidget* parent) {
            return new ChatFormWidget(request.workspace, request.sheet.project(), std::nullopt,
                                      false, request.finish, parent);
        });
    screens.addScreen<SheetRequest>(
        QStringLiteral("modify"), [](const SheetRequest& request, QWidget* parent) {
            const Record& chat = request.sheet.record();
            // The project is read from the chat's own record here, where "create" takes it from
            // the sheet.
            return new ChatFormWidget(request.workspace, chat.text(QStringLiteral("projectId")),
                                      chat, false, request.finish, parent);
        });
    screens.addScreen<SheetRequest>(
        QStringLiteral("project"), [](const SheetRequest& request, QWidget* parent) {
            // Neither a project nor a chat is given, and this is the one call that passes true.
            return new ChatFormWidget(request.workspace, std::nullopt, std::nullopt, true,
                                      request.finish, parent);
        });
    screens.addScreen<SheetRequest>(QStringLiteral("link"),
                                    [](const SheetRequest& request, QWidget* parent) {
                                        return new LinkViewWidget(request.workspace, request.finish,
                                                                  request.sheet.address(), parent);
                                    });
    screens.addScreen<SheetRequest>(
        QStringLiteral("tools"), [](const SheetRequest& request, QWidget* parent) {
            // No finish is handed on: "Done" closes this sheet through leaveSheet(). The registry
            // goes along because the widget looks up rows and screens in it later.
            return new ToolsViewWidget(request.workspace, request.screens, parent);
        });
    // The order of these two calls is free, as the page function looks its row up only when a page
    // is shown.
    registerToolsRows(screens);
    registerToolsRowPages(screens);
}
