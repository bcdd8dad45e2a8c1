/*
 * Keeps the unsent message and its request key together. Each setter that changes something ends
 * in renewKey(), while message() just reads, so two calls with no change between them build
 * actions with the same key.
 */
#include "app/groups/GroupDraft.h"

#include "client/text/TextRules.h"

GroupDraft::GroupDraft() : m_key(TextRules::newUuid())
{}

void GroupDraft::setText(const QString& text)
{
    // A signal repeating the same text must not cost the message its key, or a retry would look
    // like a new message.
    if (text == m_text)
        return;
    m_text = text;
    renewKey();
}

void GroupDraft::setReply(std::optional<Record> reply)
{
    m_reply = std::move(reply);
    renewKey();
}

void GroupDraft::setStaged(std::optional<Record> staged)
{
    m_staged = std::move(staged);
    renewKey();
}

void GroupDraft::clear()
{
    m_text.clear();
    m_reply.reset();
    m_staged.reset();
    renewKey();
}

bool GroupDraft::sendable() const
{
    return !m_text.trimmed().isEmpty() || m_staged.has_value();
}

GroupAction GroupDraft::message() const
{
    return GroupAction::message(m_text, m_reply, m_staged, m_key);
}

void GroupDraft::renewKey()
{
    m_key = TextRules::newUuid();
}
