#pragma once

class ScreenRegistry;

// The "Schedules and automations" row of the Tools sheet, shown with the automations screens
// rather than the server's page.
void registerAutomationScreens(ScreenRegistry& screens);
