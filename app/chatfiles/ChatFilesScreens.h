#pragma once

class ScreenRegistry;

// A chat's "Files and transfers" screen, for the conversation screen and the chat workspace
// sheet.
void registerChatFilesScreens(ScreenRegistry& screens);
