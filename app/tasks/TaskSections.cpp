/*
 * Derives the wording and layout choices of a task page from records, holding no state, so its
 * functions can be called in any order. Task functions read the task's own fields or its nested
 * "result" and "blocker" objects, while link functions describe dispatched work and its proof. An
 * empty optional or string tells the caller to leave that piece out. Some answers lean on others:
 * evidence compares itself with resultText, workProof asks reported, and middle defers to
 * TaskWords and ConsentPackage.
 */
#include "app/tasks/TaskSections.h"

#include "app/kit/Composed.h"
#include "app/tasks/TaskWords.h"
#include "client/actions/ActionKit.h"
#include "client/actions/ConsentPackage.h"
#include "client/api/Record.h"

namespace {

QString text(const Record& record, const char* key)
{
    return record.text(QLatin1String(key));
}

Record result(const Record& task)
{
    return task.object(QStringLiteral("result"));
}

} // namespace

namespace TaskSections {

// States outside the four tested here, such as completed, cancelled or an unknown one, stay Plain.
Tone stateTone(const Record& task)
{
    const QString state = text(task, "state");
    if (state == QLatin1String("failed"))
        return Tone::Failure;
    if (state == QLatin1String("needs_input") || state == QLatin1String("recovery") ||
        state == QLatin1String("waiting"))
        return Tone::Warning;
    return Tone::Plain;
}

QString revisionLine(const Record& task)
{
    return QStringLiteral("Revision ") +
           QString::number(task.number(QStringLiteral("revision")).value_or(0)) +
           QStringLiteral(" · attempt ") +
           QString::number(task.number(QStringLiteral("attempt")).value_or(0));
}

Middle middle(const Record& task, const QList<Record>& events)
{
    // Tested before consent because needsPostReview also accepts a wait for consent: such a task
    // with a non-empty reachTarget gets Posts, not the consent package.
    if (!task.object(QStringLiteral("reachTarget")).isEmpty() && TaskWords::needsPostReview(task))
        return Middle::Posts;
    if (text(task, "state") == QLatin1String("waiting") &&
        text(task, "reason") == QLatin1String("consent")) {
        // The answer depends on the events as well as the task, so it has to be asked again once
        // more events are loaded; until they yield a package it stays LoadingPackage.
        return ConsentPackage::fromEvents(events) ? Middle::Consent : Middle::LoadingPackage;
    }
    return Middle::None;
}

std::optional<QString> pausedTitle(const Record& task)
{
    const QString state = text(task, "state");
    // The reason alone is enough: a waiting task with reason device_recovery gets the review title
    // although its state is not recovery. Review is tested first, so it also wins over "Task
    // paused".
    const bool review = state == QLatin1String("recovery") ||
                        text(task, "reason") == QLatin1String("device_recovery");
    if (review)
        return QStringLiteral("Execution needs review");
    if (state == QLatin1String("needs_input"))
        return QStringLiteral("Task paused");
    return std::nullopt;
}

QString pausedText(const Record& task)
{
    return task.object(QStringLiteral("blocker"))
        .text(QStringLiteral("message"),
              QStringLiteral("The run ended before completion was confirmed."));
}

QString resultText(const Record& task)
{
    const Record own = result(task);
    // The first non-empty field wins, in this order. When all three are empty, "result" is read
    // from the task as plain text instead of as an object.
    for (const char* key : {"text", "evidence", "summary"})
        if (const QString found = text(own, key); !found.isEmpty())
            return found;
    return text(task, "result");
}

QString resultTitle(const Record& task)
{
    return result(task).text(QStringLiteral("label"), QStringLiteral("Result"));
}

std::optional<QString> evidence(const Record& task)
{
    const QString found = text(result(task), "evidence");
    // Keeps the same words from appearing twice. With only evidence "E" in the result, resultText
    // already returns "E" and this yields none; with text "T" and evidence "E", it yields "E".
    if (found.isEmpty() || found == resultText(task))
        return std::nullopt;
    return found;
}

bool filesChanged(const QList<Record>& links)
{
    for (const Record& link : links)
        if (text(link, "kind") == QLatin1String("device") && link.flag(QStringLiteral("stale")))
            return true;
    return false;
}

QString checkLine(const Record& check)
{
    // The optional keeps a missing exit code apart from zero: 0 reads "Exit 0", absence reads "No
    // exit code". A missing duration has no such distinction and reads "0 ms".
    const std::optional<qint64> exit = ActionKit::wholeNumber(check, QStringLiteral("exitVoda"));
    const QString dot = QStringLiteral(" · ");
    return isolated(text(check, "command")) + dot +
           (check.flag(QStringLiteral("passed")) ? QStringLiteral("Passed")
                                                 : QStringLiteral("Failed")) +
           dot +
           (exit ? QStringLiteral("Exit ") + QString::number(*exit)
                 : QStringLiteral("No exit code")) +
           dot + QString::number(check.number(QStringLiteral("durationMs")).value_or(0)) +
           QStringLiteral(" ms");
}

QList<Record> dispatches(const QList<Record>& links)
{
    QList<Record> sent;
    for (const Record& link : links)
        if (text(link, "purpose") == QLatin1String("dispatch"))
            sent.append(link);
    return sent;
}

QString workHeading(const Record& link)
{
    return TaskWords::spelled(text(link, "kind")) + QStringLiteral(" · ") + text(link, "state");
}

std::optional<QString> workProof(const Record& link)
{
    // The strongest statement comes first: a link that is both verified and stale reads
    // "Verified", and a stale one with a reported result reads as stale.
    if (link.flag(QStringLiteral("verified")))
        return QStringLiteral("Verified");
    if (link.flag(QStringLiteral("stale")))
        return QStringLiteral("Stale: changed after the report");
    if (!reported(link).isEmpty())
        return QStringLiteral("Reported, not independently verified");
    return std::nullopt;
}

QString reported(const Record& link)
{
    return text(link, "reportedResult").left(200);
}

QString sourceTitle(const Record& ref)
{
    return ref.text(QStringLiteral("title"), text(ref, "locator"));
}

QString sourceStatus(const Record& ref)
{
    return QStringLiteral(" · ") +
           TaskWords::spelled(ref.text(QStringLiteral("status"), QStringLiteral("current")));
}

} // namespace TaskSections
