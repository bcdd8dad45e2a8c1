#pragma once

class ScreenRegistry;

// The file library ("My files" and a project's files) and the text editor, for the main window,
// its tools list and a chat's files.
void registerLibraryScreens(ScreenRegistry& screens);
