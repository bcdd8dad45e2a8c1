#pragma once

#include <QString>

// An agent session as the gateway sees it through one of its loopback keys. Read afresh for
// every request, so a call always names the session's current chat and generation.
class KeyHolder
{
public:
    virtual ~KeyHolder() = default;

    virtual QString chatId() const = 0;
    virtual qint64 generation() const = 0;
};
