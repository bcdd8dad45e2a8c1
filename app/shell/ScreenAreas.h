#pragma once

#include <functional>

class ScreenRegistry;
class SharedItems;

// The start-up list: every area's registration of its screens, the window's first.
// `applyAppearance` makes the main window follow the stored theme; `shared` is the receiver of
// shared items whose routes every main window wears.
void registerScreenAreas(ScreenRegistry& screens, std::function<void()> applyAppearance = {},
                         SharedItems* shared = nullptr);
