#pragma once

#include "client/api/Record.h"
#include "client/conversation/Controller.h"

#include <functional>
#include <memory>
#include <optional>

class Alerts;
class ChatList;
class Clock;
class OpenChat;
class QWidget;
class ServerPage;
class VudiAPI;
class Workspace;

// What the task and inbox screens are built from: the account's client and lists, the open
// chat's control of Voda sessions, and the opener's end, which receives a chat to open.
struct TasksRequest
{
    using Finish = std::function<void(std::optional<Record>)>;
    // Shows the review of one learned skill over `over`.
    using OpenSkill = std::function<void(const QString& skill, QWidget* over)>;

    std::shared_ptr<VudiAPI> api;
    ChatList& chatList;
    OpenChat& openChat;
    Alerts& alerts;
    Controller controller;
    Clock& clock;
    Finish finish;
    // Shows a server page in the web panel, over `over`.
    std::function<void(const ServerPage& page, QWidget* over)> showWeb;
    // Empty while no area supplies the review: the server's skills page is shown instead.
    OpenSkill openSkill;

    static TasksRequest from(Workspace& workspace, Finish finish, OpenSkill openSkill = {});
};
