/*
 * Answers questions about the transcript with a fresh read through the conversation screen, from
 * the open chat or from the screen itself, and passes the request for earlier posts back the same
 * way.
 */
#include "app/conversation/TranscriptView.h"

#include "app/conversation/ConversationView.h"
#include "app/workspace/OpenChat.h"
#include "client/text/TextRules.h"

bool TranscriptView::showsLoadEarlier() const
{
    return m_screen.parts().openChat.timeline().before().has_value();
}

bool TranscriptView::showsProgress() const
{
    return m_screen.parts().openChat.historyLoading();
}

bool TranscriptView::showsEmptyState() const
{
    const OpenChat& openChat = m_screen.parts().openChat;
    const Transcript& timeline = openChat.timeline();
    // Loading hides this state even while there are no posts, so it and the progress entry exclude
    // each other.
    return !openChat.historyLoading() && timeline.history().isEmpty() && timeline.live().isEmpty();
}

QString TranscriptView::emptyDescription() const
{
    return m_screen.model();
}

const QList<Post>& TranscriptView::posts() const
{
    return m_screen.parts().openChat.timeline().posts();
}

qsizetype TranscriptView::changedFrom(const Transcript::Version& seen) const
{
    return m_screen.parts().openChat.timeline().changedFrom(seen);
}

Transcript::Version TranscriptView::version() const
{
    return m_screen.parts().openChat.timeline().version();
}

std::optional<QString> TranscriptView::runningText() const
{
    if (!m_screen.running())
        return std::nullopt;
    const QString activity = m_screen.parts().openChat.timeline().activity();
    // A turn can run with an activity that trims to nothing; the stock text then keeps the running
    // entry from being blank.
    if (TextRules::trimmed(activity).isEmpty())
        return tr("Working\u2026");
    return TextRules::capitalizedWords(activity);
}

std::optional<QString> TranscriptView::answered() const
{
    return m_screen.parts().openChat.timeline().answered();
}

QString TranscriptView::lastError() const
{
    return m_screen.chat().text(QStringLiteral("lastError"));
}

bool TranscriptView::highlighted(const QString& post) const
{
    // Without a current match the optional is empty and equals no id, not even an empty one.
    return m_screen.matchID() == post;
}

void TranscriptView::loadEarlier()
{
    m_screen.loadEarlier();
}
