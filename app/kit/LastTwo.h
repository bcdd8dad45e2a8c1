#pragma once

#include <optional>
#include <utility>

// The answers to the last two questions asked, by what was asked. Layouts ask a widget of text
// at two widths by turns (the width it is given, the one its size hint measures): keeping one
// answer would lay the text out again at each turn.
template <typename Key, typename Value> class LastTwo
{
public:
    // The answer kept for `key`, which becomes the latest; null when none is.
    const Value* find(const Key& key)
    {
        if (m_latest && m_latest->first == key)
            return &m_latest->second;
        if (m_before && m_before->first == key) {
            std::swap(m_latest, m_before);
            return &m_latest->second;
        }
        return nullptr;
    }

    const Value& keep(Key key, Value value)
    {
        m_before = std::exchange(m_latest, std::pair{std::move(key), std::move(value)});
        return m_latest->second;
    }

    // What was asked last, and its answer; none before the first.
    const std::optional<std::pair<Key, Value>>& latest() const { return m_latest; }

    void clear()
    {
        m_latest.reset();
        m_before.reset();
    }

private:
    std::optional<std::pair<Key, Value>> m_latest;
    std::optional<std::pair<Key, Value>> m_before;
};
