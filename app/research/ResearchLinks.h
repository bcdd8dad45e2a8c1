#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The notebook's pages that open in the browser. A link is made only from an http or https
// address with a host; anything else the server sent gives no link at all.
namespace ResearchLinks {

// The notebook's hand-off list: `notebook` followed by "/admin/handoffs".
std::optional<QUrl> handoffs(const QString& notebook);
// One task's hand-off page; the task id stays one path segment whatever it holds.
std::optional<QUrl> handoff(const QString& notebook, const QString& task);

} // namespace ResearchLinks
