#pragma once

#include <QHash>
#include <QString>

class Record;

// How every task screen speaks of a task: the words of its states, reasons and events, and
// the few rules that say what its state means to the person.
namespace TaskWords {

const QHash<QString, QString>& states();
const QHash<QString, QString>& reasons();
const QHash<QString, QString>& events();

// The one-line state shown under a task's title.
QString label(const Record& task);
// The task's own title, else the first line of its objective cut to 80 characters.
QString title(const Record& task);
// The task waits on the person in a way that lets its proposed posts be reviewed.
bool needsPostReview(const Record& task);
// The person may resume the task.
bool resumable(const Record& task);

// An event's word: its event word, else the state word of its kind, else the kind spelled out.
QString event(const Record& event);
// "tool_call" reads "Tool Call".
QString spelled(const QString& code);

} // namespace TaskWords
