#pragma once

#include "client/api/Change.h"

#include <QDateTime>
#include <QString>

class Clock;
class Record;

// The requests of an agent's routines screen: create a routine (always saved switched off),
// run one now, switch it off or on, or delete it.
class RoutineAction
{
public:
    // `schedule` is a five-field cron text, or empty for a routine that runs once at `date`;
    // `zone` is the IANA zone the schedule or the time is meant in.
    static RoutineAction draft(QString name, QString prompt, QString schedule, QDateTime date,
                               QString zone);
    // `key` is the request key the screen keeps for this routine.
    static RoutineAction run(QString key);
    static RoutineAction pause();
    static RoutineAction enable();
    // Deletes the routine ("delete" is taken by the language).
    static RoutineAction remove();

    // `target` is the owning agent for draft(), the routine itself for every other action.
    Change change(const Record& target, const Clock& clock) const;
    Change change(const Record& target) const;

    friend bool operator==(const RoutineAction&, const RoutineAction&) = default;

private:
    enum class Kind
    {
        Draft,
        Run,
        Pause,
        Enable,
        Remove
    };

    explicit RoutineAction(Kind kind) : m_kind(kind) {}

    Change draftChange(const Record& agent, const QString& agentId, const Clock& clock) const;
    Change routineChange(const Record& routine, const QString& routineId) const;

    Kind m_kind;
    QString m_name;
    QString m_prompt;
    QString m_schedule;
    QDateTime m_date;
    QString m_zone;
    QString m_key;
};
