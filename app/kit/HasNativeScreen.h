#pragma once

class ServerPage;

// Whether the application shows this server page with a screen of its own (the team's pages,
// tasks, inbox, automations, computers, group chats, the projects list, project boards and
// continuous runs) rather than in the web panel. The page's identifiers play no part.
bool hasNativeScreen(const ServerPage& page);
