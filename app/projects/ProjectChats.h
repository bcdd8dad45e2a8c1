#pragma once

#include <QString>

class Record;

// How a project's chats read on its overview and coordinator screens.
namespace ProjectChats {

bool inProject(const Record& chat, const QString& project);
// The chat the coordinator screen stands for: one whose role is "coordinator", or, without a
// role, a root chat of its own that is no lead's.
bool coordinates(const Record& chat);

} // namespace ProjectChats
