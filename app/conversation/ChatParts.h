#pragma once

class Alerts;
class ChatList;
class Delivery;
class Drafts;
class OpenChat;
class VudiAPI;
class Workspace;
struct Controller;

// What the screen of one chat and its pieces work with: the account's client and controller
// and the parts of its workspace. Failures go to the alerts' report.
struct ChatParts
{
    static ChatParts of(Workspace& workspace);

    VudiAPI& api;
    const Controller& controller;
    ChatList& chatList;
    OpenChat& openChat;
    Drafts& drafts;
    Delivery& delivery;
    Alerts& alerts;
};
