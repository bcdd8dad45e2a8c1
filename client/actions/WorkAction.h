#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// One steering step on a running agent task: a new objective, a message, stop or resume.
class WorkAction
{
public:
    static WorkAction redirect(QString objective);
    static WorkAction message(QString text);
    static WorkAction stop();
    static WorkAction resume();

    // `key` is the request key the task page holds for its next action.
    Change change(const Record& task, const QString& key) const;

    friend bool operator==(const WorkAction&, const WorkAction&) = default;

private:
    enum class Kind
    {
        Redirect,
        Message,
        Stop,
        Resume
    };

    explicit WorkAction(Kind kind, QString text = {}) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};
