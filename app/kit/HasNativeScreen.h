#pragma once

class ServerPage;

// Whether the application shows this server page with a screen of its own (every page but a
// conversation's: the team's pages, tasks, inbox, automations, computers and permissions, the
// files, projects and their pages, group chats, research, settings and the administration)
// rather than in the web panel. The page's identifiers play no part.
bool hasNativeScreen(const ServerPage& page);
