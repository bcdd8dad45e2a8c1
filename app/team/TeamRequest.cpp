#include "app/team/TeamRequest.h"

#include "app/kit/SheetHost.h"
#include "app/tasks/TaskScreens.h"
#include "app/web/PageSheetWidget.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

TeamRequest TeamRequest::from(Workspace& workspace, const ScreenRegistry& screens, Finish finish)
{
    QPointer<Workspace> alive(&workspace);
    const ScreenRegistry* registry = &screens;
    const Finish pageFinish = finish;
    return TeamRequest{
        workspace.sharedApi(),
        workspace.chatList(),
        workspace.alerts(),
        [alive] { return alive ? alive->account() : Record(); },
        std::move(finish),
        [alive, registry, pageFinish](const ServerPage& page, QWidget* over,
                                      std::function<void()> closed) {
            if (!alive)
                return;
            SheetHost* host = PageSheetWidget::present(*alive, *registry, page, pageFinish,
                                                       over ? over->window() : nullptr);
            QObject::connect(host, &QObject::destroyed, [closed = std::move(closed)] {
                if (closed)
                    closed();
            });
        },
        [alive](const QString& task, Finish taskFinish) -> QWidget* {
            return alive ? openTaskPage(*alive, task, std::move(taskFinish)) : nullptr;
        }};
}
