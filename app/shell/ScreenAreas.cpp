/*
 * Fills the registry by calling the registration function of each area in turn, and keeps no state
 * of its own. The order is part of the behaviour, because an area may build on what an earlier one
 * registered. A new area is added here with its include and its call.
 */
#include "app/shell/ScreenAreas.h"

#include "app/admin/AdminScreens.h"
#include "app/automations/AutomationScreens.h"
#include "app/board/BoardScreens.h"
#include "app/chatfiles/ChatFilesScreens.h"
#include "app/chattools/ChatToolsScreens.h"
#include "app/computers/ComputerScreens.h"
#include "app/groups/GroupScreens.h"
#include "app/keys/KeyScreens.h"
#include "app/library/LibraryScreens.h"
#include "app/memories/MemoryScreens.h"
#include "app/projects/ProjectScreens.h"
#include "app/research/ResearchScreens.h"
#include "app/settings/SettingsScreens.h"
#include "app/sharing/SharingScreens.h"
#include "app/skills/SkillScreens.h"
#include "app/team/TeamScreens.h"
#include "app/window/WindowScreens.h"

void registerScreenAreas(ScreenRegistry& screens, std::function<void()> applyAppearance,
                         SharedItems* shared)
{
    registerWindowScreens(screens);
    registerKeyScreens(screens);
    registerComputerScreens(screens);
    // Before the settings: they wrap the rows the memories and research fill under "Open on
    // web".
    registerMemoryScreens(screens);
    registerResearchScreens(screens);
    // The settings are the only area that receives the callback, so it can be moved; it is empty
    // when the caller gave none.
    registerSettingsScreens(screens, std::move(applyAppearance));
    registerAutomationScreens(screens);
    registerTeamScreens(screens);
    registerSkillScreens(screens);
    registerChatToolsScreens(screens);
    registerChatFilesScreens(screens);
    registerGroupScreens(screens);
    registerAdminScreens(screens);
    registerLibraryScreens(screens);
    registerProjectScreens(screens);
    // Without a receiver the sharing screens are left out altogether, since their registration
    // takes a reference.
    if (shared)
        registerSharingScreens(screens, *shared);
    registerBoardScreens(screens);
}
