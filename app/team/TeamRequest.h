#pragma once

#include "client/api/Record.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Alerts;
class ChatList;
class QWidget;
class ScreenRegistry;
class ServerPage;
class VudiAPI;
class Workspace;

// What the team screens are built from: the account's client and lists, the alerts that end
// the sign-in on a 401, the opener's end, and the screens of other areas they lead to. Built
// from the workspace in one place (TeamRequest.cpp).
struct TeamRequest
{
    using Finish = std::function<void(std::optional<Record>)>;

    std::shared_ptr<VudiAPI> api;
    ChatList& chatList;
    Alerts& alerts;
    // The signed-in account as it stands.
    std::function<Record()> account;
    // None closes the screen's sheet; a chat closes it and opens the chat.
    Finish finish;
    // Shows a server page in a page sheet over `over`; `closed` runs once it has closed.
    std::function<void(const ServerPage& page, QWidget* over, std::function<void()> closed)>
        showPage;
    // The task page of one task, for rows that lead to it within the screen.
    std::function<QWidget*(const QString& task, Finish finish)> taskPage;
    // A coworker's routines as a page; empty while no area supplies them.
    std::function<QWidget*(const Record& agent)> routines;
    // Shows the review of one learned skill over `over`; empty while no area supplies it.
    std::function<void(const QString& skill, QWidget* over)> openSkill;

    static TeamRequest from(Workspace& workspace, const ScreenRegistry& screens, Finish finish);
};
