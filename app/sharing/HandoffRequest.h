#pragma once

#include "client/api/Record.h"

#include <functional>

class Alerts;
class ChatList;
class Drafts;
class VudiAPI;
class Workspace;

// What the window's routes work with, built from the workspace in one place
// (SharingScreens.cpp). The workspace itself only goes to the receiver, whose owner it becomes.
struct HandoffRequest
{
    Workspace& workspace;
    VudiAPI& api;
    std::function<Record()> account;
    ChatList& chatList;
    // The error line, and `report` (a 401 ends the session).
    Alerts& alerts;
    Drafts& drafts;
};
