#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The person's steering of one worker agent of a chat: stop or resume it, send it a message,
// and read its verification checks, messages and isolated changes.
class WorkerAction
{
public:
    static WorkerAction control(bool resume);
    // `kind` is one of "info", "request", "direction"; `key` is the request key.
    static WorkerAction send(QString text, QString kind, QString key);
    static WorkerAction checks();
    static WorkerAction messages();
    static WorkerAction changes();

    // `worker` is one entry of the chat's list of worker agents.
    Change change(const Record& worker) const;

    friend bool operator==(const WorkerAction&, const WorkerAction&) = default;

private:
    enum class Kind
    {
        Control,
        Send,
        Checks,
        Messages,
        Changes
    };

    explicit WorkerAction(Kind kind) : m_kind(kind) {}

    Change controlChange(const Record& worker, const QString& base) const;
    Change sendChange(const Record& worker, const QString& base) const;

    Kind m_kind;
    bool m_resume = false;
    QString m_text;
    QString m_messageKind;
    QString m_key;
};
