#pragma once

#include "client/api/Change.h"

#include <QString>
#include <optional>

// What the memories screen reads: a page of the person's or a project's memories with the
// review queue, and a search of them.
namespace MemoryList {

// The first page when `cursor` is empty.
Change page(const std::optional<QString>& project, const QString& cursor);
// `query` is sent as given: the screen trims and shortens it.
Change search(const std::optional<QString>& project, const QString& query);

} // namespace MemoryList
