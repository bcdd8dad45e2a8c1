#pragma once

#include "client/async/TaskSlot.h"

#include <QString>
#include <optional>

// Work of the window that runs once per value of its key: a new key cancels the task of the
// old one, an unchanged key leaves the running task alone.
class KeyedTask
{
public:
    explicit KeyedTask(QString what) : m_slot(std::move(what)) {}

    // True when `key` differs from the last one; the old key's task is then cancelled and the
    // caller starts the new one (or none).
    bool rekey(const QString& key)
    {
        if (m_key == key)
            return false;
        m_key = key;
        m_slot.cancel();
        return true;
    }

    template <typename MakeTask> void start(MakeTask&& makeTask)
    {
        m_slot.start(std::forward<MakeTask>(makeTask));
    }

private:
    TaskSlot m_slot;
    std::optional<QString> m_key;
};
