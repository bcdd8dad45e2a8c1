#pragma once

#include "client/api/Record.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class Clock;
class ServerPage;
class QWidget;
class VudiAPI;

// What the group chat screens are built from: the parts of the signed-in workspace they use,
// and the room they show. Built from the workspace in one place (GroupScreens).
struct GroupsRequest
{
    std::shared_ptr<VudiAPI> api;
    // The signed-in account as it stands now.
    std::function<Record()> account;
    Clock* clock = nullptr;
    // The main window's error line; a 401 ends the session.
    std::function<void(std::exception_ptr)> report;
    // Shows a server page in the web panel over `parent`; `closed` runs when it is closed.
    std::function<void(const ServerPage&, QWidget* parent, std::function<void()> closed)> openWeb;
    QString project;
    QString room;

    // The same screens for another room of the project (a thread).
    GroupsRequest forRoom(QString other) const
    {
        GroupsRequest copy = *this;
        copy.room = std::move(other);
        return copy;
    }
};
