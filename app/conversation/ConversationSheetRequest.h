#pragma once

#include "client/api/Record.h"

#include <QString>
#include <functional>

class Workspace;

// What a sheet of the conversation screen is built from. The areas behind the chat's tools,
// workspace, transfers and file inspector register their screens for this request under the
// names below.
struct ConversationSheetRequest
{
    static QString chatTools() { return QStringLiteral("chat-tools"); }
    static QString fileInspector() { return QStringLiteral("file-inspector"); }
    static QString chatWorkspace() { return QStringLiteral("chat-workspace"); }
    static QString transfers() { return QStringLiteral("transfers"); }

    Workspace& workspace;
    // The chat the sheet is about.
    Record chat;
    // Closes the sheet.
    std::function<void()> close;
};
