#pragma once

#include "app/conversation/ChatParts.h"
#include "client/api/Record.h"
#include "client/conversation/DraftFile.h"
#include "client/conversation/PromptDraft.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class ChatSheets;

// The screen of one chat, without its drawing: what it shows (control bar, connection and
// status lines, transcript, then a question, the composer or a read-only notice), its toolbar
// and menu, the view state its pieces share, and the way a visual block's choice reaches the
// draft. Holds no copy of the transcript or the draft: every answer is read from the parts when
// asked. Built afresh for every chat, so nothing of one chat's screen carries over.
class ConversationView : public QObject
{
    Q_OBJECT

public:
    // What stands below the transcript.
    enum class Lower
    {
        Question,
        Composer,
        Notice
    };

    struct ConnectionLine
    {
        QString text;
        QString symbol;
    };

    ConversationView(ChatParts parts, ChatSheets& sheets, QString chatId,
                     QObject* parent = nullptr);

    const ChatParts& parts() const { return m_parts; }
    ChatSheets& sheets() const { return m_sheets; }
    const QString& chatId() const { return m_chatId; }
    // The chat as the chat list holds it now; the last listing seen once it is gone.
    const Record& chat() const { return m_chat; }

    QString title() const;
    // The chat's draft, or a fresh one (not stored) when it has none.
    PromptDraft draft() const;
    bool mine() const;
    bool stale() const;
    bool holding() const;
    QString readOnlyReason() const;
    QUrl webLink() const;

    bool showsVodaBar() const;
    std::optional<ConnectionLine> connectionLine() const;
    Lower lower() const;
    // The question shown in place of the composer; empty unless lower() is Question.
    Record question() const;
    // The open chat's status line; empty when there is none.
    QString status() const;
    // A turn runs, by the transcript or by the chat's status.
    bool running() const;

    // Toolbar and "Chat actions" menu.
    bool showsStop() const;
    bool stopEnabled() const;
    bool showsFilesAndChanges() const;
    QString model() const;
    QString harness() const;
    bool showsChatSettings() const;
    bool showsFilesAndTransfers() const;
    QString toolsTitle() const;

    void stop();
    void reload();
    void openChatSettings();
    void openChatTools();
    void openInspector();
    void openFilesAndTransfers();
    void openTools();
    void findInConversation();
    // The workspace sheet closed: forget it and show what it changed.
    void closeTools();
    void closeTransfers();

    // View state shared by the pieces.
    bool finding() const { return m_finding; }
    const QString& query() const { return m_query; }
    // A new query starts at its newest match.
    void setQuery(const QString& query);
    const std::optional<QString>& matchID() const { return m_matchID; }
    bool follow() const { return m_follow; }
    void setFollow(bool follow);
    const std::optional<QString>& choice() const { return m_choice; }
    const std::optional<DraftFile>& preview() const { return m_preview; }
    void setPreview(std::optional<DraftFile> preview);

    // Find: the loaded posts matching the query, stepping through them and closing.
    const QStringList& matches() const { return m_matches; }
    void move(int step, const QStringList& matches);
    void closeSearch();
    // Older history: "Load earlier messages" stops following first, "Search earlier
    // messages" leaves it alone.
    void loadEarlier();
    void searchEarlier();

    // A choice picked in a visual block: into the draft at once, or asked about first.
    void choose(const QString& text);
    void appendChoice();
    void replaceChoice();
    void dismissChoice();

Q_SIGNALS:
    // Anything the screen shows may have changed.
    void changed();
    void followChanged();
    void matchIDChanged();
    void findingChanged();
    void queryChanged();
    void choiceChanged();
    void previewChanged();
    void chatToolsRequested();
    void inspectorRequested();
    void settingsRequested();

private:
    // What the screen shows of the timeline apart from its posts: text streaming into an answer
    // changes none of it.
    struct TimelineShown
    {
        bool running = false;
        QList<Record> questions;
        bool hasBefore = false;

        friend bool operator==(const TimelineShown&, const TimelineShown&) = default;
    };

    void readChat();
    // Whether the matches changed.
    bool readMatches();
    // Whether what the screen shows of the timeline changed since it was read last.
    bool readTimeline();
    void setFinding(bool finding);
    void setMatchID(std::optional<QString> matchID);
    void setChoice(std::optional<QString> choice);
    void queue(const QString& text, bool replace);

    ChatParts m_parts;
    ChatSheets& m_sheets;
    QString m_chatId;
    Record m_chat;
    bool m_finding = false;
    QString m_query;
    std::optional<QString> m_matchID;
    bool m_follow = true;
    std::optional<DraftFile> m_preview;
    std::optional<QString> m_choice;
    QStringList m_matches;
    TimelineShown m_timelineShown;
};
