#pragma once

#include "client/api/Change.h"

#include <QHashFunctions>

class Record;

// The inbox's actions on an attention item: dismiss or retry a chat command whose delivery
// failed or needs recovery, or clear the blocker of a task that waits for the person.
class InboxAction
{
public:
    static InboxAction dismiss();
    static InboxAction retry();
    static InboxAction clearBlocker();

    Change change(const Record& item) const;

    friend bool operator==(const InboxAction&, const InboxAction&) = default;
    friend size_t qHash(const InboxAction& action, size_t seed = 0)
    {
        return ::qHash(static_cast<int>(action.m_kind), seed);
    }

private:
    enum class Kind
    {
        Dismiss,
        Retry,
        ClearBlocker
    };

    explicit InboxAction(Kind kind) : m_kind(kind) {}

    Kind m_kind;
};
