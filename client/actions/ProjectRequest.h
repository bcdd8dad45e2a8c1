#pragma once

#include "client/api/Change.h"

#include <QString>

// Creating a project from the chat form, and what the projects list, a project's group chats,
// its overview and its coordinator read and create; the project editor's own changes are
// ProjectAction's. A project id must be a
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
// What the project storage holds.
Change storage(const QString& project);
// Deletes one stored file; the name goes out as a query item, never in the path.
Change removeStored(const QString& project, const QString& name);
// Deletes the project, with its chats, files and group chats, for every member.
Change remove(const QString& project);
// Sets up the project's coordinator conversation on `harness`.
Change coordinator(const QString& project, const QString& harness);

} // namespace ProjectRequest
