#pragma once

#include <QList>
#include <optional>

class Record;

// Up to which event a task page marks its task as read.
namespace TaskRead {

// The sequence number to report as read, or none when there is nothing new to report. Never
// beyond what the task itself reports as its last event.
std::optional<qint64> seen(const Record& task, const QList<Record>& events);

} // namespace TaskRead
