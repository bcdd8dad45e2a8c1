#pragma once

#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcorotask.h>

class QWidget;
class VudiAPI;

// What the chat tools screens are built from: the server client, the chat they act on, and the
// seams to the rest of the window.
struct ChatToolsRequest
{
    std::shared_ptr<VudiAPI> api;
    Record chat;
    // Reads the conversation again when it is the one open, so a command's effect shows at once.
    std::function<QCoro::Task<void>(QString chat)> reloadChat;
    // The web panel showing a server page with the session, for a sheet of its own.
    std::function<QWidget*(ServerPage page)> webPanel;
    // Closes the sheet the screen stands in.
    std::function<void()> close;
};
