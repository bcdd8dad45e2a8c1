/*
 * Builds the board and continuous-work screens from a workspace and a project id, and registers
 * both for server pages. Both take their parts from boardRequest(), whose callbacks ask the
 * workspace when they are called, so a screen gets the account and models of that moment. An item
 * or run may be opened on top of the finished screen; the registered screens pass none.
 */
#include "app/board/BoardScreens.h"

#include "app/admin/AdminOnlyWidget.h"
#include "app/admin/AdminScreens.h"
#include "app/board/BoardRequest.h"
#include "app/board/BoardViewWidget.h"
#include "app/board/ContinuousViewWidget.h"
#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/web/PageRequest.h"
#include "app/web/WebFallbackWidget.h"
#include "app/workspace/Workspace.h"

#include <QJsonObject>
#include <QPointer>

namespace {

// The one place the screens' seams are taken from the workspace.
BoardRequest boardRequest(Workspace& workspace, const QString& project)
{
    // The callbacks can be called after the workspace is gone, so they hold it weakly and then
    // answer with an empty record, an empty list or no button.
    const QPointer<Workspace> shown(&workspace);
    BoardRequest request;
    request.api = workspace.sharedApi();
    request.account = [shown] {
        return shown ? shown->account() : Record();
    };
    request.models = [shown] {
        return shown ? shown->chatList().models() : QList<Record>();
    };
    request.clock = &workspace.clock();
    request.admin = adminRequest(workspace).account;
    request.webButton = [shown](const ServerPage& page, QWidget* parent) -> QWidget* {
        if (!shown)
            return nullptr;
        return new WebFallbackWidget(*shown, page, parent, false);
    };
    request.project = project;
    return request;
}

} // namespace

QWidget* projectBoard(Workspace& workspace, const QString& project,
                      const std::optional<QString>& item, QWidget* parent)
{
    auto* board = new BoardViewWidget(boardRequest(workspace, project), parent);
    // Only the id is known here: item "42" is handed over as the record {"id": "42"}, with no
    // other fields.
    if (item)
        board->openItem(Record(QJsonObject{{QStringLiteral("id"), *item}}));
    return board;
}

QWidget* projectContinuous(Workspace& workspace, const QString& project,
                           const std::optional<QString>& run, QWidget* parent)
{
    const BoardRequest request = boardRequest(workspace, project);
    auto* stack = new NavigationStack(parent);
    stack->setObjectName(QStringLiteral("continuous-navigation"));
    const QPointer<NavigationStack> shown(stack);
    auto* gate = new AdminOnlyWidget(
        request.admin,
        [request, shown]() -> QWidget* { return new ContinuousViewWidget(request, shown); },
        [shown] {
            if (shown)
                closeSheet(shown);
        });
    stack->push(gate, QStringLiteral("Continuous work"));
    // The cast gives null when the gate holds something other than the list, and `run` is then
    // left unopened. The gate is pushed first so that it stays the bottom page of the stack.
    if (auto* list = qobject_cast<ContinuousViewWidget*>(gate->content()); list && run)
        list->openRun(Record(QJsonObject{{QStringLiteral("id"), *run}}));
    return stack;
}

void registerBoardScreens(ScreenRegistry& screens)
{
    // The page with an empty id serves only to form the key. The project comes from the page asked
    // for, and value(0) gives an empty one when that page has no ids.
    screens.addScreen<PageRequest>(
        PageRequest::screen(ServerPage(ServerPage::Kind::Board, QString())),
        [](const PageRequest& request, QWidget* parent) {
            return projectBoard(request.workspace, request.page.ids().value(0), std::nullopt,
                                parent);
        });
    screens.addScreen<PageRequest>(
        PageRequest::screen(ServerPage(ServerPage::Kind::Continuous, QString())),
        [](const PageRequest& request, QWidget* parent) {
            return projectContinuous(request.workspace, request.page.ids().value(0), std::nullopt,
                                     parent);
        });
}
