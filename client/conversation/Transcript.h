#pragma once

#include "client/api/Record.h"
#include "client/conversation/Post.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// The open chat as the conversation screen shows it: entries from history pages plus the
// entries and status of the agent run in progress, built from live frames. A plain value; no
// operation fails, whatever the server sends.
class Transcript
{
public:
    // Which posts() a screen last drew. A copy starts a lineage of its own; within one
    // lineage, streamed text changes only the entry it streams into.
    struct Version
    {
        quint64 lineage = 0;
        quint64 revision = 0;
    };

    Transcript();
    Transcript(const Transcript& other);
    Transcript& operator=(const Transcript& other);
    Transcript(Transcript&&) noexcept = default;
    Transcript& operator=(Transcript&&) noexcept = default;

    // History then live entries, a live entry covering the history entry of the same id, with
    // visual blocks that could not be shown settled away.
    const QList<Post>& posts() const;
    Version version() const { return {m_lineage, m_revision}; }
    // The first entry of posts() that may differ from what `seen` showed: 0 for another
    // lineage, posts().size() when nothing changed since.
    qsizetype changedFrom(const Version& seen) const;
    // Ids of the entries of posts() whose text or tool name holds `search`, ignoring case and
    // diacritics; nothing for a blank search.
    QStringList matches(const QString& search) const;

    // One answer of the chat's history. `older` marks a page asked for with before();
    // `acceptState` lets the page's run state stand, which it must not when live frames arrived
    // while it was in flight.
    void page(const Record& answer, bool older, bool acceptState);
    // One live-feed frame of the open chat.
    void frame(const Record& frame);

    const QList<Post>& history() const { return m_history; }
    const QList<Post>& live() const { return m_live; }
    const std::optional<QString>& before() const { return m_before; }
    const QList<Record>& questions() const { return m_questions; }
    bool running() const { return m_running; }
    const QString& activity() const { return m_activity; }
    // The last answer the live feed streamed to its end, by id: it changes once an answer is
    // whole, never as its words stream in.
    const std::optional<QString>& answered() const { return m_answered; }

private:
    void apply(const Record& event);
    void upsert(const Post& post, const std::optional<QString>& replacing);
    void setRunState(const Record& run);
    void clearLive();
    void rebuildStreamingText();
    void patchStreamedText(const Post& streamed);
    void applyToolEvent(const Record& event, bool finished);
    static QList<Post> settleVisuals(QList<Post> posts);
    // Every entry may have changed.
    void changedWhole();

    static quint64 nextStamp();

    QList<Post> m_history;
    QList<Post> m_live;
    std::optional<QString> m_before;
    QList<Record> m_questions;
    bool m_running = false;
    QString m_activity;
    std::optional<QString> m_streamingID;
    std::optional<QString> m_answered;
    QMap<qint64, QString> m_parts;
    QHash<QString, QString> m_calls;
    // posts(), built when first asked for after a change.
    mutable QList<Post> m_posts;
    mutable bool m_postsStale = true;
    quint64 m_lineage = 0;
    quint64 m_revision = 0;
    // The first entry streamed into since the lineage began.
    qsizetype m_touchedFrom = 0;
};
