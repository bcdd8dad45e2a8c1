#pragma once

#include <QString>
#include <memory>
#include <optional>

class VudiAPI;

// What the memories screen is built from: the server client, and the project whose memories it
// shows (none: the person's own).
struct MemoriesRequest
{
    std::shared_ptr<VudiAPI> api;
    std::optional<QString> project;
};
