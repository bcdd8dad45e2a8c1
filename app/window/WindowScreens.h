#pragma once

class ScreenRegistry;

// The main window's own sheets (the chat form, the project form, the open-link sheet and the
// Tools sheet) and the rows of the Tools sheet. Registered before any other area, so an area
// that registers a Tools row under one of these names takes over that row in its place.
void registerWindowScreens(ScreenRegistry& screens);
