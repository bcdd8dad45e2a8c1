/*
 * Assembles the account services and callbacks the team screens run on, out of one workspace and
 * the screen registry. The callbacks outlive the call that builds them, so those that reach into
 * the workspace hold it by QPointer and do nothing, or give back an empty result, once it is gone.
 * The registry is held as a plain pointer and must outlive them. Whether routines and skill review
 * are offered is settled here by asking the registry, so those screens have to be registered
 * first.
 */
#include "app/team/TeamRequest.h"

#include "app/kit/DoneSheet.h"
#include "app/kit/ScreenRegistry.h"
#include "app/kit/SheetHost.h"
#include "app/tasks/TaskScreens.h"
#include "app/team/TeamLinks.h"
#include "app/web/PageSheetWidget.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

namespace {

std::function<QWidget*(const Record&)> routinesIn(QPointer<Workspace> alive,
                                                  const ScreenRegistry& screens)
{
    // An empty function, not one that returns null, lets a caller test whether routines are
    // supplied at all.
    if (!screens.hasScreen<CoworkerRoutinesRequest>(CoworkerRoutinesRequest::screen()))
        return {};
    const ScreenRegistry* registry = &screens;
    return [alive, registry](const Record& agent) -> QWidget* {
        if (!alive)
            return nullptr;
        return registry->make(CoworkerRoutinesRequest::screen(),
                              CoworkerRoutinesRequest{*alive, *registry, agent}, nullptr);
    };
}

TasksRequest::OpenSkill skillReviewIn(QPointer<Workspace> alive, const ScreenRegistry& screens)
{
    if (!screens.hasScreen<SkillReviewRequest>(SkillReviewRequest::screen()))
        return {};
    const ScreenRegistry* registry = &screens;
    return [alive, registry](const QString& skill, QWidget* over) {
        if (!alive)
            return;
        QWidget* review = registry->make(SkillReviewRequest::screen(),
                                         SkillReviewRequest{*alive, *registry, skill}, nullptr);
        presentWithDone(review, QStringLiteral("Review skill"), QStringLiteral("skill-review-done"),
                        over ? over->window() : nullptr);
    };
}

} // namespace

TeamRequest TeamRequest::from(Workspace& workspace, const ScreenRegistry& screens, Finish finish)
{
    QPointer<Workspace> alive(&workspace);
    const ScreenRegistry* registry = &screens;
    // Copied before finish is moved below: the entries in the braces are evaluated left to right,
    // so a later callback capturing finish itself would copy a moved-from function.
    const Finish pageFinish = finish;
    const TasksRequest::OpenSkill openSkill = skillReviewIn(alive, screens);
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
            // Ties closed to the host's destruction, so it runs however the sheet went away; an
            // empty closed is skipped.
            QObject::connect(host, &QObject::destroyed, [closed = std::move(closed)] {
                if (closed)
                    closed();
            });
        },
        [alive, openSkill](const QString& task, Finish taskFinish) -> QWidget* {
            return alive ? openTaskPage(*alive, task, std::move(taskFinish), openSkill) : nullptr;
        },
        routinesIn(alive, screens),
        openSkill};
}
