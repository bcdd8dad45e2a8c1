#pragma once

#include "client/conversation/Post.h"

#include <QList>
#include <QString>

// What one transcript entry shows: a tool post folds into a disclosure of its output; any other
// post has a role label, its photos, its text as prose and code, and its visual blocks.
class PostView
{
public:
    enum class Tone
    {
        secondary,
        indigo
    };

    explicit PostView(Post post) : m_post(std::move(post)) {}

    const Post& post() const { return m_post; }

    bool isTool() const { return !m_post.tool.isEmpty(); }

    // "You" for "user", "Velquarin" for "assistant", any other role in title case.
    QString roleTitle() const;
    QString roleSymbol() const;
    Tone roleTone() const;

    // The text, the share action and their red for a failed post.
    bool showsText() const { return !m_post.text.isEmpty(); }
    bool red() const { return m_post.failed; }

private:
    Post m_post;
};
