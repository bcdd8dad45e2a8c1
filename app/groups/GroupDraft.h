#pragma once

#include "client/actions/GroupAction.h"
#include "client/api/Record.h"

#include <QString>
#include <optional>

// The message being written in a group conversation: its text, the message it answers, the
// file staged for it, and its request key. Every change to the message draws a new key, so a
// message sent again unchanged after a failure carries the same key and is posted once.
class GroupDraft
{
public:
    GroupDraft();

    const QString& text() const { return m_text; }
    const std::optional<Record>& reply() const { return m_reply; }
    const std::optional<Record>& staged() const { return m_staged; }
    const QString& key() const { return m_key; }

    // Renews the key only when the text differs.
    void setText(const QString& text);
    void setReply(std::optional<Record> reply);
    void setStaged(std::optional<Record> staged);
    // After a confirmed send: empty, with a new key.
    void clear();

    // Some text that is not only white space, or a staged file.
    bool sendable() const;
    GroupAction message() const;

private:
    void renewKey();

    QString m_text;
    std::optional<Record> m_reply;
    std::optional<Record> m_staged;
    QString m_key;
};
