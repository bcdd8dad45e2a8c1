#pragma once

#include "client/api/Record.h"
#include "client/conversation/Controller.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Alerts;
class ChatList;
class Drafts;
class OpenChat;
class VudiAPI;

// What the computers screens are built from: the account's lists and open chat, the drafts a
// started session's undelivered task waits in, the error line, and the sheet's two ends. Built
// from the workspace in one place (ComputerScreens.cpp).
struct ComputersRequest
{
    std::shared_ptr<VudiAPI> api;
    ChatList& chatList;
    OpenChat& openChat;
    Drafts& drafts;
    Alerts& alerts;
    Controller controller;
    std::function<Record()> account;
    // Closes the sheet; a chat given is opened.
    std::function<void(std::optional<Record>)> done;
    // Closes the sheet and lists the computer's Voda sessions.
    std::function<void(const QString& device)> viewSessions;
};
