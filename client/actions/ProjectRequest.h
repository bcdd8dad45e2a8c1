#pragma once

#include "client/api/Change.h"

#include <QString>

// Creating a project from the chat form, and what the projects list and a project's group chats
// read and create; the project screens' own changes are ProjectAction's. A project id must be a
// UUID: "Project unavailable." otherwise, and nothing is sent.
namespace ProjectRequest {

// The name goes out exactly as typed, with empty shared instructions.
Change create(const QString& name);
// The person's pending project invitations.
Change invitations();
// The project's members, with their role and invitation state.
Change members(const QString& project);
// The project's skills and whether each is switched on.
Change skills(const QString& project);
// The project's open rooms, or its archived ones.
Change rooms(const QString& project, bool archived);
// A new room; title and topic go out exactly as typed, `key` makes a repeat harmless.
Change createRoom(const QString& project, const QString& title, const QString& topic,
                  const QString& key);

} // namespace ProjectRequest
