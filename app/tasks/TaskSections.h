#pragma once

#include <QList>
#include <QString>
#include <optional>

class Record;

// What the task page's sections say, read from the loaded task, its links and events.
namespace TaskSections {

enum class Tone
{
    Failure,
    Warning,
    Plain
};

// What stands between the header and the paused notice.
enum class Middle
{
    None,
    Posts,
    Consent,
    LoadingPackage
};

Tone stateTone(const Record& task);
QString revisionLine(const Record& task);
Middle middle(const Record& task, const QList<Record>& events);
// The paused or review section's title; none when the section is absent.
std::optional<QString> pausedTitle(const Record& task);
QString pausedText(const Record& task);

// The result section: its text (empty: no section), title and evidence.
QString resultText(const Record& task);
QString resultTitle(const Record& task);
std::optional<QString> evidence(const Record& task);
// A computer's files changed after the result was recorded.
bool filesChanged(const QList<Record>& links);
QString checkLine(const Record& check);

// The links the work was sent to, in order.
QList<Record> dispatches(const QList<Record>& links);
QString workHeading(const Record& link);
// "Verified", "Stale: …", "Reported, …" or none.
std::optional<QString> workProof(const Record& link);
// The reported result's first 200 characters.
QString reported(const Record& link);

// A source's title (else its locator), and its status after " · ".
QString sourceTitle(const Record& ref);
QString sourceStatus(const Record& ref);

} // namespace TaskSections
