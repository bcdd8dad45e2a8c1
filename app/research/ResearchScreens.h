#pragma once

class ScreenRegistry;

// The Research row of the Tools sheet and the research tab of the account settings, shown with
// the research screens.
void registerResearchScreens(ScreenRegistry& screens);
