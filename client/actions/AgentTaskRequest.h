#pragma once

#include "client/api/Change.h"

#include <QString>
#include <optional>

// The reads around agent tasks that are no steering step: one task, marking its events as
// read, the task lists, the attention inbox and a project's sharing rules.
namespace AgentTaskRequest {

// Refuses an id that is not a UUID with "This task is not available.".
Change task(const QString& id);
Change seen(const QString& id, qint64 seq);
// Every task of the person, or only those of one coworker's profile.
Change tasks(const std::optional<QString>& profile = std::nullopt);
Change attention();
// Refuses a project id that is not a UUID with "This project is not available.".
Change reachProject(const QString& project);

} // namespace AgentTaskRequest
