#pragma once

class ServerPage;

// Whether the application shows this server page with a screen of its own (the team's pages,
// tasks, inbox, automations and computers) rather than in the web panel. The page's
// identifiers play no part.
bool hasNativeScreen(const ServerPage& page);
