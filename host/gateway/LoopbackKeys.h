#pragma once

#include <QHash>
#include <QString>
#include <optional>

class KeyHolder;

// The bearer keys of the running agent sessions: each session enters a model key and an internal
// key when its agent has been launched, and is unregistered when the agent ends. A key is only
// ever looked up whole.
class LoopbackKeys
{
public:
    enum class Kind
    {
        Model,
        Internal
    };

    struct Entry
    {
        const KeyHolder* holder;
        Kind kind;
    };

    // The holder must be unregistered before it goes away.
    void enter(const KeyHolder& holder, const QString& modelKey, const QString& internalKey);
    // Drops every key of this holder (the very object, not one equal to it).
    void unregister(const KeyHolder& holder);
    std::optional<Entry> find(const QString& key) const;

private:
    QHash<QString, Entry> m_byKey;
};
