#pragma once

#include <QString>
#include <optional>

// One local notification to post: "chat-<chat id>" or "inbox-<item key>" as its identifier,
// and the chat a tap opens (none: the tap opens the Inbox).
struct LocalAlert
{
    QString id;
    QString title;
    QString body;
    std::optional<QString> chat;

    friend bool operator==(const LocalAlert&, const LocalAlert&) = default;
};
