#pragma once

#include "client/conversation/Post.h"
#include "client/conversation/Transcript.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

class ConversationView;

// The list of the open chat's posts without its drawing: which of the fixed entries around
// the posts are shown and what they say. Reads the workspace's transcript on every call.
class TranscriptView
{
    Q_DECLARE_TR_FUNCTIONS(TranscriptView)

public:
    explicit TranscriptView(ConversationView& screen) : m_screen(screen) {}

    bool showsLoadEarlier() const;
    bool showsProgress() const;
    bool showsEmptyState() const;
    // The empty state's description: the chat's model as it stands.
    QString emptyDescription() const;
    const QList<Post>& posts() const;
    // The first post that may differ from what was drawn at `seen` (see Transcript).
    qsizetype changedFrom(const Transcript::Version& seen) const;
    Transcript::Version version() const;
    // The running indicator's text, absent while no turn runs.
    std::optional<QString> runningText() const;
    QString lastError() const;
    // The last answer streamed to its end (see Transcript::answered()).
    std::optional<QString> answered() const;
    bool highlighted(const QString& post) const;

    void loadEarlier();

private:
    ConversationView& m_screen;
};
