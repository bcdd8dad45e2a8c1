#pragma once

class ScreenRegistry;

// The conversation's chat tools sheet and its workspace sheet.
void registerChatToolsScreens(ScreenRegistry& screens);
