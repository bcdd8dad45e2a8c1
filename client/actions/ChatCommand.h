#pragma once

#include "client/api/Change.h"

#include <QString>

class Record;

// The chat tools' requests on one ordinary server chat: regenerate the latest answer, and set,
// pause, resume or cancel the goal an agent chat works towards.
class ChatCommand
{
public:
    static ChatCommand start(QString objective, qint64 tokens, qint64 turns);
    static ChatCommand regenerate(QString requestKey);
    static ChatCommand pause();
    static ChatCommand resume();
    static ChatCommand cancel();

    // `read` is the answer of reading one chat ("chat", "run", "regenerate", "goal");
    // `expected` is the id of the chat the screen belongs to.
    Change change(const Record& read, const QString& expected) const;

    friend bool operator==(const ChatCommand&, const ChatCommand&) = default;

private:
    enum class Kind
    {
        Start,
        Regenerate,
        Pause,
        Resume,
        Cancel
    };

    explicit ChatCommand(Kind kind, QString text = {}, qint64 tokens = 0, qint64 turns = 0)
        : m_kind(kind), m_text(std::move(text)), m_tokens(tokens), m_turns(turns)
    {}

    Change regenerateChange(const Record& read, const QString& base, bool running) const;
    Change goalChange(const Record& read, const QString& base, const QString& expected,
                      bool running) const;

    Kind m_kind;
    // The objective of a start, the request key of a regenerate.
    QString m_text;
    qint64 m_tokens;
    qint64 m_turns;
};
