#pragma once

class ScreenRegistry;

// The projects pages: "Manage projects" as a sheet of the main window and as the Tools row
// "Projects and group chats", with a project's group chats pushed from it.
void registerProjectScreens(ScreenRegistry& screens);
