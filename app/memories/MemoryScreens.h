#pragma once

class ScreenRegistry;

// The memories screen: the account settings' "Memories" row shows the person's own memories.
// Registered before the settings area, which wraps the row.
void registerMemoryScreens(ScreenRegistry& screens);
