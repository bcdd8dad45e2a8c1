#pragma once

#include "app/chattools/ChatToolsRequest.h"

#include <QWidget>
#include <functional>

// What the chat workspace sheet is built from: the chat tools' request, and the screens of
// other areas it hands over to.
struct ChatWorkspaceRequest
{
    // A screen pushed in the sheet; `back` leaves it.
    using Pushed = std::function<QWidget*(std::function<void()> back)>;

    ChatToolsRequest tools;
    // A Voda session's changes and files on its computer.
    Pushed sessionFiles;
    // The server workspace of an agent chat with its transfers.
    Pushed workspaceFiles;
    // The shared "Open on web" button for a server page.
    std::function<QWidget*(ServerPage page)> webButton;
};
