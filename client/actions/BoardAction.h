#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The person's actions on one work item of the board: answer it, move it forward, start or
// dismiss an offer, stop, retry, decide about file changes, let it go on, ask it to stop, and
// mark its result as not helpful.
class BoardAction
{
public:
    static BoardAction answer(QString text);
    // `priority` comes from Board::front.
    static BoardAction front(qint64 priority);
    static BoardAction start();
    static BoardAction dismiss();
    static BoardAction stop();
    static BoardAction retry();
    static BoardAction allowChanges();
    static BoardAction keepReadOnly();
    static BoardAction proceed();
    static BoardAction askToStop();
    static BoardAction notHelpful();

    // `key` is the request key the page keeps for the item; sent unchanged.
    Change change(const Record& item, const QString& key) const;

    friend bool operator==(const BoardAction&, const BoardAction&) = default;

private:
    enum class Kind
    {
        Answer,
        Front,
        Start,
        Dismiss,
        Stop,
        Retry,
        AllowChanges,
        KeepReadOnly,
        Proceed,
        AskToStop,
        NotHelpful
    };

    explicit BoardAction(Kind kind) : m_kind(kind) {}

    Kind m_kind;
    QString m_text;
    qint64 m_priority = 0;
};
