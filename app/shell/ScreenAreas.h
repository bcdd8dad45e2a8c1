#pragma once

#include <functional>

class ScreenRegistry;

// The start-up list: every area's registration of its screens, the window's first.
// `applyAppearance` makes the main window follow the stored theme.
void registerScreenAreas(ScreenRegistry& screens, std::function<void()> applyAppearance = {});
