/*
 * Registers the makers of two conversation sheets and translates the general sheet request into
 * what each widget needs. Both start from toolsRequest; the workspace sheet also gets functions
 * that open other registered screens inside it. These functions keep plain pointers to the
 * workspace and the registry, so both must outlive the sheets.
 */
#include "app/chattools/ChatToolsScreens.h"

#include "app/chattools/ChatToolsViewWidget.h"
#include "app/chattools/ChatWorkspaceViewWidget.h"
#include "app/conversation/ConversationSheetRequest.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/ScreenRegistry.h"
#include "app/web/WebFallbackWidget.h"
#include "app/workspace/Workspace.h"

namespace {

// The one place the screens' parts are taken from the workspace.
ChatToolsRequest toolsRequest(const ConversationSheetRequest& request)
{
    // The functions below run long after this call, so they capture the workspace pointer and not
    // the request, which is only borrowed.
    Workspace* shown = &request.workspace;
    return ChatToolsRequest{
        shown->sharedApi(),
        request.chat,
        [shown](QString chat) { return shown->openChat().load(std::move(chat), false); },
        [shown](ServerPage page) -> QWidget* { return EngineScreens::webPanel(*shown, page); },
        request.close,
    };
}

// Another area's conversation screen, pushed inside the workspace sheet.
ChatWorkspaceRequest::Pushed pushed(const ScreenRegistry* screens,
                                    const ConversationSheetRequest& request, QString name)
{
    // The chat and name are copied for the same reason. The screen is looked up by name when it is
    // pushed, so it may be registered later than this one. It receives `back` in its request, not
    // the outer sheet's close.
    Workspace* shown = &request.workspace;
    const Record chat = request.chat;
    return [screens, shown, chat, name](std::function<void()> back) {
        const ConversationSheetRequest inner{*shown, chat, std::move(back)};
        return screens->make(name, inner, nullptr);
    };
}

} // namespace

void registerChatToolsScreens(ScreenRegistry& screens)
{
    screens.addScreen<ConversationSheetRequest>(
        ConversationSheetRequest::chatTools(),
        [](const ConversationSheetRequest& request, QWidget* parent) {
            return new ChatToolsViewWidget(toolsRequest(request), parent);
        });
    // Captured by value as a pointer, since the maker runs after this function has returned.
    const ScreenRegistry* registry = &screens;
    screens.addScreen<ConversationSheetRequest>(
        ConversationSheetRequest::chatWorkspace(),
        [registry](const ConversationSheetRequest& request, QWidget* parent) {
            Workspace* shown = &request.workspace;
            ChatWorkspaceRequest workspace{
                toolsRequest(request),
                pushed(registry, request, ConversationSheetRequest::fileInspector()),
                pushed(registry, request, ConversationSheetRequest::transfers()),
                [shown](ServerPage page) -> QWidget* {
                    return new WebFallbackWidget(*shown, std::move(page), nullptr, false);
                },
            };
            return new ChatWorkspaceViewWidget(std::move(workspace), parent);
        });
}
