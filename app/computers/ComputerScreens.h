#pragma once

class ScreenRegistry;

// The "Computers" sheet of the main window, opened from the sidebar and the Tools sheet.
void registerComputerScreens(ScreenRegistry& screens);
