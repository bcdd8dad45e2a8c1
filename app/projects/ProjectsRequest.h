#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class NavigationStack;
class QObject;
class QWidget;
class ServerPage;
class VudiAPI;

// What the projects pages are built from: the server client, the account and its projects as
// they stand when read, the workspace's refresh and a room's conversation. Built from the
// workspace in one place (ProjectScreens.cpp).
struct ProjectsRequest
{
    std::shared_ptr<VudiAPI> api;
    std::function<Record()> account;
    std::function<QList<Record>()> projects;
    // Calls `changed` while `receiver` lives whenever the projects change; may be empty.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchProjects;
    // Reloads the workspace's lists; its failures are the workspace's to report.
    std::function<QCoro::Task<void>()> refresh;
    // Pushes the conversation of one room of a project onto `stack`.
    std::function<void(const QString& project, const QString& room, NavigationStack& stack)>
        openRoom;
    // Shows a server page in the web panel over `parent`'s window.
    std::function<void(const ServerPage& page, QWidget* parent)> openPage;
};
