#pragma once

#include "app/window/Sheet.h"
#include "client/api/Record.h"

#include <QString>
#include <functional>
#include <optional>

class ScreenRegistry;
class Workspace;

// What a sheet of the main window is built from. An area adds a sheet to the window by
// registering a screen for this request under the sheet's kind.
struct SheetRequest
{
    using Finish = std::function<void(std::optional<Record>)>;

    Workspace& workspace;
    // For screens that present screens of their own.
    const ScreenRegistry& screens;
    // The sheet shown, with its payload.
    Sheet sheet;
    // The window's end of every sheet: none only closes, a chat is opened, a project narrows
    // the sidebar to it.
    Finish finish;
    // Closes the sheet and prefers the detail column.
    std::function<void()> closeSheet;
    // Closes the sheet and narrows the sidebar to one computer's Voda sessions.
    std::function<void(const QString& device)> viewSessions;
    // Whether routes from outside are held back (a sheet is up or the open chat is covered).
    std::function<bool()> modal;
};
