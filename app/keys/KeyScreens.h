#pragma once

class ScreenRegistry;

// The keys and connections pages: the Git keys, API keys and MCP connections rows of the Tools
// sheet's "Settings and connections".
void registerKeyScreens(ScreenRegistry& screens);
