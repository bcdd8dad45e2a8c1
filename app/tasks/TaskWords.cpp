/*
 * Translates the codes in task records into words for the person, and decides from state, reason
 * and destination what that person may do. The lookup tables are built on first use and handed out
 * by const reference. Unlisted states and event kinds fall back to spelled, so they still read as
 * words. One code can read differently by table: "consent" is "Waiting for your consent" as a
 * reason but "Consent requested" as an event, so the table must match the field the code came
 * from.
 */
#include "app/tasks/TaskWords.h"

#include "app/kit/Composed.h"
#include "client/api/Record.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Keyed by the kind of the task's blocker, and consulted by label only in the needs_input state. A
// kind missing here reads "Task paused".
const QHash<QString, QString>& blockers()
{
    static const QHash<QString, QString> words{
        {QStringLiteral("checks"), QStringLiteral("Completion checks failed")},
        {QStringLiteral("evidence"), QStringLiteral("Cannot verify completion")},
        {QStringLiteral("blocked"), QStringLiteral("Agent is blocked")},
        {QStringLiteral("question"), QStringLiteral("Answer needed")},
    };
    return words;
}

QString text(const Record& task, const char* key)
{
    return task.text(QLatin1String(key));
}

// The line cut to 79 user-perceived characters and "…" when it has more than 80.
QString shortened(const QString& line)
{
    // Counting graphemes rather than QChars keeps an emoji or a letter with combining marks in one
    // piece at the cut.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    int count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        // The cut is remembered at 79 but used only if an 81st character turns up. A line of 80 is
        // returned whole; a line of 81 or more becomes 79 characters plus "…", again 80 in all.
        if (count == 79)
            cut = finder.position();
        if (count > 80)
            return line.left(cut) + QStringLiteral("…");
    }
    return line;
}

} // namespace

namespace TaskWords {

// Serves events too: event looks here when its own table has no entry, so rewording a state also
// rewords events of that kind. The static table lets callers compare find and end from separate
// calls, since both refer to the same hash.
const QHash<QString, QString>& states()
{
    static const QHash<QString, QString> words{
        {QStringLiteral("queued"), QStringLiteral("Queued")},
        {QStringLiteral("preparing"), QStringLiteral("Preparing")},
        {QStringLiteral("running"), QStringLiteral("Working")},
        {QStringLiteral("waiting"), QStringLiteral("Waiting")},
        {QStringLiteral("needs_input"), QStringLiteral("Needs your input")},
        {QStringLiteral("recovery"), QStringLiteral("Needs review")},
        {QStringLiteral("completed"), QStringLiteral("Completed")},
        {QStringLiteral("failed"), QStringLiteral("Failed")},
        {QStringLiteral("cancelled"), QStringLiteral("Stopped")},
    };
    return words;
}

// label shows these words alone for a waiting task and after "Failed · " for a failed one, so an
// entry has to read well in both places. A reason without an entry is ignored there, and the
// state's word is used.
const QHash<QString, QString>& reasons()
{
    static const QHash<QString, QString> words{
        {QStringLiteral("capacity"), QStringLiteral("Waiting for a sandbox")},
        {QStringLiteral("coordinator_busy"), QStringLiteral("Waiting for the project coordinator")},
        {QStringLiteral("children"), QStringLiteral("Waiting for its subtasks")},
        {QStringLiteral("consent"), QStringLiteral("Waiting for your consent")},
        {QStringLiteral("review"), QStringLiteral("Awaiting owner review")},
        {QStringLiteral("source_unavailable"), QStringLiteral("A source is unavailable")},
        {QStringLiteral("access_revoked"), QStringLiteral("Access removed")},
        {QStringLiteral("feature_disabled"), QStringLiteral("Paused: Tavro is off")},
        {QStringLiteral("restart"), QStringLiteral("Waiting for the server to restart")},
        {QStringLiteral("browser_busy"), QStringLiteral("Waiting for the browser")},
        {QStringLiteral("handoff"), QStringLiteral("Paused until you return the browser")},
        {QStringLiteral("browser_control"), QStringLiteral("You are in control of the browser")},
        {QStringLiteral("device_unavailable"),
         QStringLiteral("Waiting for the computer to reconnect")},
        {QStringLiteral("device_pending"), QStringLiteral("Waiting to start on the computer")},
        {QStringLiteral("workspace_unavailable"),
         QStringLiteral("The registered folder is unavailable")},
        {QStringLiteral("workspace_busy"),
         QStringLiteral("Another session is working in this folder")},
        {QStringLiteral("computer_busy"), QStringLiteral("The computer is busy with other agents")},
        {QStringLiteral("update_pending"), QStringLiteral("Waiting for the companion update")},
        {QStringLiteral("device_recovery"),
         QStringLiteral("Review the interrupted coding session")},
        {QStringLiteral("human_control"),
         QStringLiteral("You are in control of the coding session")},
        {QStringLiteral("human_paused"),
         QStringLiteral("Paused until you return control to Tavro")},
        {QStringLiteral("timer"), QStringLiteral("Waiting for its check-in")},
    };
    return words;
}

const QHash<QString, QString>& events()
{
    static const QHash<QString, QString> words{
        {QStringLiteral("created"), QStringLiteral("Created")},
        {QStringLiteral("consent"), QStringLiteral("Consent requested")},
        {QStringLiteral("consent_approved"), QStringLiteral("Consent given")},
        {QStringLiteral("consent_declined"), QStringLiteral("Consent declined")},
        {QStringLiteral("review"), QStringLiteral("Awaiting owner review")},
        {QStringLiteral("redirected"), QStringLiteral("Redirected")},
        {QStringLiteral("resumed"), QStringLiteral("Resumed")},
        {QStringLiteral("stale"), QStringLiteral("Superseded result")},
        {QStringLiteral("message"), QStringLiteral("Message")},
        {QStringLiteral("message_response"), QStringLiteral("Reply")},
        {QStringLiteral("access_revoked"), QStringLiteral("Access removed")},
        {QStringLiteral("wake_failed"), QStringLiteral("Update not delivered")},
        {QStringLiteral("prepare_timeout"), QStringLiteral("Preparation timed out")},
        {QStringLiteral("handoff"), QStringLiteral("Browser taken over")},
        {QStringLiteral("handoff_paused"), QStringLiteral("Browser handoff paused")},
        {QStringLiteral("returned"), QStringLiteral("Browser returned")},
        {QStringLiteral("decided_itself"), QStringLiteral("Decided without you")},
        {QStringLiteral("consent_ruled"), QStringLiteral("Shared by your rule")},
    };
    return words;
}

// Empty pieces are kept, so a doubled underscore becomes two spaces and an empty code stays empty.
// The rest of each word is lowered, which turns "PDF_export" into "Pdf Export".
QString spelled(const QString& code)
{
    QStringList words =
        QString(code).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString& word : words)
        if (!word.isEmpty())
            word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

QString label(const Record& task)
{
    const QString state = text(task, "state");
    // An unknown or missing reason gives an empty string, which the tests below take as having no
    // reason to show.
    const QString reason = reasons().value(text(task, "reason"));
    // The blocker says more than the state does: kind "question" reads "Answer needed". Without a
    // kind, the code falls through to the state table and reads "Needs your input".
    if (state == QLatin1String("needs_input")) {
        const QString kind = task.object(QStringLiteral("blocker")).text(QStringLiteral("kind"));
        if (!kind.isEmpty())
            return blockers().value(kind, QStringLiteral("Task paused"));
    }
    // Only waiting and failed tasks show their reason. Waiting with "capacity" reads "Waiting for
    // a sandbox", and failed with "access_revoked" reads "Failed · Access removed"; a running task
    // reads "Working" whatever its reason.
    if (state == QLatin1String("waiting") && !reason.isEmpty())
        return reason;
    if (state == QLatin1String("failed") && !reason.isEmpty())
        return composed(QStringLiteral("Failed · %1"), {reason});
    if (const auto word = states().find(state); word != states().end())
        return *word;
    return spelled(state);
}

QString title(const Record& task)
{
    const QString own = text(task, "title");
    if (!own.isEmpty())
        return own;
    // Skipping empty parts passes over leading blank lines: an objective of two newlines and then
    // "Fix login" gives "Fix login". An objective that is empty or only newlines gives "Task". The
    // task's own title, returned above, is not shortened.
    const QStringList lines = text(task, "objective").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return QStringLiteral("Task");
    return shortened(lines.first());
}

bool needsPostReview(const Record& task)
{
    const QString reason = text(task, "reason");
    // Both parts are needed: the same reasons on a task in another state do not open the review.
    // TaskSections::middle also asks for a reach target before it shows posts.
    return text(task, "state") == QLatin1String("waiting") &&
           (reason == QLatin1String("consent") || reason == QLatin1String("human_control"));
}

bool resumable(const Record& task)
{
    const QString destination = text(task, "destination");
    const QString state = text(task, "state");
    const QString reason = text(task, "reason");
    // Comes before the state tests, so a research task is not resumable even when it needs input
    // or is in recovery.
    if (destination == QLatin1String("research"))
        return false;
    if (state == QLatin1String("needs_input") || state == QLatin1String("recovery"))
        return true;
    // From here on only waiting tasks remain, and most waits are not the person's to end. Lost
    // access can be resumed for the destinations still left; device_recovery only when the
    // destination is device_voda.
    if (state != QLatin1String("waiting"))
        return false;
    if (reason == QLatin1String("access_revoked"))
        return true;
    return destination == QLatin1String("device_voda") &&
           reason == QLatin1String("device_recovery");
}

QString event(const Record& event)
{
    const QString kind = text(event, "kind");
    // The event's own word is preferred, then the state's: "resumed" is found here, while
    // "completed" is found only among the states.
    if (const auto word = events().find(kind); word != events().end())
        return *word;
    if (const auto word = states().find(kind); word != states().end())
        return *word;
    return spelled(kind);
}

} // namespace TaskWords
