#pragma once

class ScreenRegistry;

// The start-up list: every area's registration of its screens, the window's first.
void registerScreenAreas(ScreenRegistry& screens);
