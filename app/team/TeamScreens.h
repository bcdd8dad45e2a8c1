#pragma once

class ScreenRegistry;

// The team home in the window's "team" and "inbox" sheets, and the native screens of the
// server pages a page sheet shows.
void registerTeamScreens(ScreenRegistry& screens);
