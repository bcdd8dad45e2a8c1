#pragma once

#include "client/api/Record.h"
#include "client/async/TaskSlot.h"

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

// What the projects pages are built from: the server client, the account with its projects and
// chats as they stand when read, the workspace's refresh, a room's conversation and the main
// window's selection. Built from the workspace in one place (ProjectScreens.cpp).
struct ProjectsRequest
{
    std::shared_ptr<VudiAPI> api;
    std::function<Record()> account;
    // Reads the account again from the server, so a lost administrator right shows at once.
    std::function<QCoro::Task<void>(Cancellation)> refreshAccount;
    // Calls `changed` while `receiver` lives whenever the account record changes; may be empty.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchAccount;
    std::function<QList<Record>()> projects;
    // Calls `changed` while `receiver` lives whenever the projects change; may be empty.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchProjects;
    // Reloads the workspace's lists; its failures are the workspace's to report.
    std::function<QCoro::Task<void>()> refresh;
    // Pushes the conversation of one room of a project onto `stack`.
    std::function<void(const QString& project, const QString& room, NavigationStack& stack)>
        openRoom;
    // Shows a server page in a page sheet over `parent`'s window.
    std::function<void(const ServerPage& page, QWidget* parent)> openPage;
    // Shows a server page in the web panel over `parent`'s window, even where a native screen
    // exists ("Open on web").
    std::function<void(const ServerPage& page, QWidget* parent)> openWeb;
    // Pushes the file library at the project's root, titled with its name, onto `stack`.
    std::function<void(const Record& project, NavigationStack& stack)> openFiles;
    // Pushes the project's memories onto `stack`.
    std::function<void(const Record& project, NavigationStack& stack)> openMemories;
    // "Open on web" for a page: always the web panel, even where a native screen exists.
    std::function<QWidget*(const ServerPage& page)> webButton;
    std::function<QList<Record>()> chats;
    // Calls `changed` while `receiver` lives whenever the chats change; may be empty.
    std::function<void(QObject* receiver, std::function<void()> changed)> watchChats;
    // Merges one chat into the chat list by its id.
    std::function<void(const Record& chat)> updateChat;
    // Shows the chat in the main window: the list's search cleared, the chat merged and selected.
    std::function<void(const Record& chat)> openChat;
    // The chat tools sheet of one chat, over `parent`'s window.
    std::function<void(const Record& chat, QWidget* parent)> openTools;
};
