#pragma once

#include "app/conversation/TranscriptList.h"
#include "app/conversation/TranscriptView.h"
#include "client/conversation/Post.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>

class ConversationView;
class FindBarWidget;

// The middle of the conversation screen: the find bar while finding, and the list of posts
// with "Load earlier messages", loading, the empty state, the running indicator, the chat's
// last error and the end marker. Bursts of changes are drawn once, on the next turn of the
// event loop, and the list then follows the end, or centres the current match.
class TranscriptViewWidget : public QWidget
{
    Q_OBJECT

public:
    TranscriptViewWidget(ConversationView& screen, QWidget* parent = nullptr);

    TranscriptList* list() const { return m_list; }
    // Draws what is pending now instead of on the next turn of the loop.
    void flush();

private:
    enum class Scroll
    {
        None,
        End,
        Match
    };

    void schedule(bool rows, Scroll scroll);
    void rebuild(TranscriptList::Keep keep = TranscriptList::Keep::FirstVisible);
    QList<TranscriptList::Row> postRows(qsizetype from);
    QWidget* postWidget(const Post& post, QWidget* parent);
    // Tells a screen reader of an answer that has just been finished, once.
    void announceAnswer();

    ConversationView& m_screen;
    TranscriptView m_view;
    FindBarWidget* m_findBar;
    TranscriptList* m_list;
    // What the list shows now: the posts by position, the transcript they came from, the
    // fixed entries above them, and the text of each fixed entry.
    QList<Post> m_posts;
    Transcript::Version m_seen;
    QStringList m_headKeys;
    QHash<QString, QString> m_fixed;
    bool m_rowsDirty = true;
    Scroll m_scroll = Scroll::None;
    bool m_queued = false;
    // The last finished answer a screen reader was told of, or that was there already.
    std::optional<QString> m_announced;
};
