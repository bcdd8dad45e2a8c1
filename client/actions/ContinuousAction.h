#pragma once

#include "client/api/Change.h"

#include <QList>
#include <QString>
#include <QStringList>

class Record;

// The requests of a project's continuous work: create a run (started at once or left as a
// draft), control a run in its current state, delete it; and which controls a run offers.
class ContinuousAction
{
public:
    struct Duration
    {
        qint64 minutes;
        QString label;
    };

    // `model` is a model id, sent as given; `start` false leaves a draft.
    static ContinuousAction create(QString task, QString title, QString model, qint64 minutes,
                                   bool start);
    // One of the words of controls().
    static ContinuousAction control(QString word);
    static ContinuousAction remove();

    // The run lengths the new-run form offers, shortest first.
    static const QList<Duration>& durations();
    // The control words `run` offers now, in the order the screen shows them.
    static QStringList controls(const Record& run);

    // `run` is ignored when creating.
    Change change(const QString& project, const Record& run) const;

    friend bool operator==(const ContinuousAction&, const ContinuousAction&) = default;

private:
    enum class Kind
    {
        Create,
        Control,
        Remove
    };

    explicit ContinuousAction(Kind kind) : m_kind(kind) {}

    Change createChange(const QString& project) const;

    Kind m_kind;
    QString m_task;
    QString m_title;
    QString m_model;
    QString m_word;
    qint64 m_minutes = 0;
    bool m_start = false;
};
