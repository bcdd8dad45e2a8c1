/*
 * Registers four screens as factories that run when a screen is opened. The two team pages are
 * wrapped by rootPage in a navigation stack of their own, while the routines and review widgets
 * are returned bare. Factories that need the shared services collect them through skillsRequest
 * when they run, from the workspace carried in the request, so nothing of a workspace is held at
 * registration.
 */
#include "app/skills/SkillScreens.h"

#include "app/kit/CloseSheet.h"
#include "app/kit/NavigationStack.h"
#include "app/kit/ScreenRegistry.h"
#include "app/skills/RoutineViewWidget.h"
#include "app/skills/SkillReviewWidget.h"
#include "app/skills/SkillsRequest.h"
#include "app/skills/SkillsViewWidget.h"
#include "app/skills/TeamManageWidget.h"
#include "app/team/TeamLinks.h"
#include "app/team/TeamRequest.h"
#include "app/web/PageRequest.h"
#include "app/workspace/Workspace.h"

#include <QPointer>

namespace {

// A page at the root of its own navigation in the page sheet.
QWidget* rootPage(const std::function<QWidget*(NavigationStack&)>& make, const QString& title,
                  QWidget* parent)
{
    // The stack has to exist before the page, because make() hands it to the page, which later
    // pushes further screens onto it.
    auto* stack = new NavigationStack(parent);
    stack->setObjectName(QStringLiteral("skills-navigation"));
    stack->push(make(*stack), title);
    return stack;
}

} // namespace

SkillsRequest skillsRequest(Workspace& workspace, const ScreenRegistry& screens)
{
    // The account getter may be called long after this function returns. The guarded pointer turns
    // null when the workspace is destroyed, and the getter then answers an empty Record.
    QPointer<Workspace> alive(&workspace);
    // The team's page sheet: its pages close back to the screen that opened them.
    const TeamRequest team = TeamRequest::from(workspace, screens, [](std::optional<Record>) {});
    // Filled by position, so these values must stay in the order in which SkillsRequest declares
    // its members.
    return SkillsRequest{workspace.sharedApi(), workspace.chatList(),
                         [alive] { return alive ? alive->account() : Record(); }, workspace.clock(),
                         team.showPage};
}

void registerSkillScreens(ScreenRegistry& screens)
{
    // The registry is made at start-up and outlives every screen it makes.
    const ScreenRegistry* registry = &screens;
    screens.addScreen<PageRequest>(
        TeamLinks::skillsPage(), [registry](const PageRequest& request, QWidget* parent) {
            const SkillsRequest skills = skillsRequest(request.workspace, *registry);
            return rootPage(
                [skills](NavigationStack& stack) -> QWidget* {
                    return new SkillsViewWidget(skills, stack);
                },
                QStringLiteral("Learned skills"), parent);
        });
    screens.addScreen<PageRequest>(
        TeamLinks::managePage(), [registry](const PageRequest& request, QWidget* parent) {
            const SkillsRequest skills = skillsRequest(request.workspace, *registry);
            return rootPage(
                [skills](NavigationStack& stack) -> QWidget* {
                    return new TeamManageWidget(skills, stack);
                },
                QStringLiteral("Manage"), parent);
        });
    screens.addScreen<CoworkerRoutinesRequest>(
        CoworkerRoutinesRequest::screen(),
        [](const CoworkerRoutinesRequest& request, QWidget* parent) -> QWidget* {
            // Takes the registry from the request itself, so unlike the two pages above this
            // factory captures nothing.
            auto* routines = new RoutineViewWidget(
                skillsRequest(request.workspace, request.screens), request.agent, parent);
            return routines;
        });
    screens.addScreen<SkillReviewRequest>(
        SkillReviewRequest::screen(),
        [](const SkillReviewRequest& request, QWidget* parent) -> QWidget* {
            auto* review =
                new SkillReviewWidget(request.workspace.sharedApi(), request.skill, parent);
            // With the review as the context object, the connection ends when the review is
            // destroyed, so the captured pointer is not used after that.
            QObject::connect(review, &SkillReviewWidget::dismissed, review,
                             [review] { closeSheet(review); });
            return review;
        });
}
