#pragma once

#include "app/kit/ScreenRegistry.h"
#include "app/window/ToolsRequest.h"
#include "client/documents/ServerPage.h"

#include <QString>
#include <functional>
#include <optional>

class ChatList;
class Record;

// One row of the Tools sheet as an area registers it (ScreenRegistry::add under a name of its
// own). Sections are listed in the order they are first named; rows in registration order.
struct ToolsRow
{
    QString section;
    QString title;
    QString symbol;
    // Empty: no accessibility identifier.
    QString identifier;
    // Whether the row is listed, from the chat list and the signed-in account; always when
    // empty.
    std::function<bool(const ChatList& chatList, const Record& account)> shown;
    // A page row opens this server page in a page sheet.
    std::optional<ServerPage> page;
    // A push row puts this screen on the sheet's stack; empty, the placeholder stands in.
    ScreenRegistry::Screen<ToolsRequest> screen;
};
