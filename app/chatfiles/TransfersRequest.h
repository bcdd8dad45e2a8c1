#pragma once

#include "client/api/Record.h"
#include "client/documents/TextDocument.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class ChatList;
class Clock;
class QWidget;
class VudiAPI;

// Shows the text editor on a file of a chat's workspace over `over`'s window. The area that
// has the editor registers one under `name()`; until then files offer no editing.
struct WorkspaceFileEditor
{
    static QString name() { return QStringLiteral("workspace-file-editor"); }

    std::function<void(std::shared_ptr<VudiAPI>, TextDocument::Workspace, QWidget* over)> open;
};

// What the chat's files and transfers screen is built from.
struct TransfersRequest
{
    std::shared_ptr<VudiAPI> api;
    // The chat as the opener had it.
    Record chat;
    // The account's chats, for the names of a transfer's chats.
    ChatList& chats;
    // Where a failed action goes after the screen's own line: a 401 ends the session.
    std::function<void(std::exception_ptr)> report;
    // The transfer list is re-read on it while a transfer is in flight.
    Clock& clock;
    // The file the person picks to upload, or "" when they cancel.
    std::function<QString()> chooseUpload;
    // Where the person saves an export, proposed under `name`; "" when they cancel.
    std::function<QString(QString name)> chooseSave;
    // Closes the screen.
    std::function<void()> close;
    // Opens the text editor on a file of this chat's workspace; empty where none can be shown.
    std::function<void(TextDocument::Workspace, QWidget* over)> edit = {};
};
