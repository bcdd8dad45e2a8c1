#pragma once

class ScreenRegistry;

// The "Computers" sheet of the main window (the sidebar's shortcut), the computers and project
// permissions rows of the Tools sheet, and the review of a Voda session's files and changes.
void registerComputerScreens(ScreenRegistry& screens);
