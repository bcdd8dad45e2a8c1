#pragma once

#include <functional>

class ScreenRegistry;
class Workspace;

// What a screen pushed from the Tools sheet is built from.
struct ToolsRequest
{
    Workspace& workspace;
    const ScreenRegistry& screens;
    // Back to the Tools list.
    std::function<void()> back;
    // Closes the whole Tools sheet.
    std::function<void()> close;
};
