/*
 * Connects the group conversation to the workspace and to the app's navigation. Each way in builds
 * a GroupsRequest from the workspace, creates a conversation widget with it and pushes that onto a
 * NavigationStack, either a new one or the caller's. The registered screen takes the project and
 * room from the page's ids and goes through groupChat().
 */
#include "app/groups/GroupScreens.h"

#include "app/groups/GroupConversation.h"
#include "app/groups/GroupConversationWidget.h"
#include "app/kit/EngineScreens.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/web/PageRequest.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

namespace {

GroupsRequest groupsRequest(Workspace& workspace, const QString& project, const QString& room)
{
    // The closures below may be called after the workspace is gone. Through this pointer they then
    // give an empty account, drop the error or open nothing.
    QPointer<Workspace> guarded(&workspace);
    GroupsRequest request;
    request.api = workspace.sharedApi();
    request.account = [guarded] {
        return guarded ? guarded->account() : Record();
    };
    // A plain pointer, without the guard the closures have: the clock must outlive whatever uses
    // the request.
    request.clock = &workspace.clock();
    request.report = [guarded](std::exception_ptr error) {
        if (guarded)
            guarded->alerts().report(std::move(error));
    };
    request.openWeb = [guarded](const ServerPage& page, QWidget* parent,
                                std::function<void()> closed) {
        if (!guarded)
            return;
        SheetHost* host = SheetHost::present(EngineScreens::webPanel(*guarded, page), QString(),
                                             parent->window());
        // The parent is the context of the connection, so closed runs when the sheet is destroyed,
        // but not if the parent went first.
        QObject::connect(host, &QObject::destroyed, parent, std::move(closed));
    };
    request.project = project;
    request.room = room;
    return request;
}

} // namespace

QWidget* groupChat(Workspace& workspace, const QString& project, const QString& room,
                   QWidget* parent)
{
    // The stack comes first because the conversation is built with it and then pushed onto it.
    auto* stack = new NavigationStack(parent);
    stack->setObjectName(QStringLiteral("group-navigation"));
    auto* conversation =
        new GroupConversationWidget(groupsRequest(workspace, project, room), stack, stack);
    stack->push(conversation, conversation->conversation().title());
    return stack;
}

void pushGroupChat(Workspace& workspace, const QString& project, const QString& room,
                   NavigationStack& stack)
{
    auto* conversation =
        new GroupConversationWidget(groupsRequest(workspace, project, room), &stack, &stack);
    stack.push(conversation, conversation->conversation().title());
}

void registerGroupScreens(ScreenRegistry& screens)
{
    // The empty ids serve just to name the kind of page; the real ones are read from the request
    // when the screen opens.
    screens.addScreen<PageRequest>(PageRequest::screen(ServerPage::group(QString(), QString())),
                                   [](const PageRequest& request, QWidget* parent) {
                                       // value() gives an empty string for an id the page lacks,
                                       // where indexing would go out of range.
                                       const QStringList& ids = request.page.ids();
                                       return groupChat(request.workspace, ids.value(0),
                                                        ids.value(1), parent);
                                   });
}
