#pragma once

#include "app/chattools/ChatToolsRequest.h"
#include "client/actions/ChatCommand.h"
#include "client/api/Change.h"
#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QList>
#include <QObject>
#include <optional>
#include <qcorotask.h>

// The tools that act on one conversation as a whole: its server page, regenerating the latest
// answer, the goal of a standalone agent chat, and its workers. Every command is confirmed
// first and followed by a fresh read of the conversation.
class ChatToolsView : public QObject
{
    Q_OBJECT
    // Followed by the sheet, which cannot be closed while a command runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    explicit ChatToolsView(ChatToolsRequest context, QObject* parent = nullptr);

    const ChatToolsRequest& context() const { return m_context; }
    QString chatId() const { return m_context.chat.id(); }
    const Record& response() const { return m_response; }
    const QList<Record>& workers() const { return m_workers; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    const QString& regenerationKey() const { return m_regenerationKey; }

    const QString& objective() const { return m_objective; }
    void setObjective(const QString& objective);
    const QString& budget() const { return m_budget; }
    void setBudget(const QString& budget);
    const QString& turns() const { return m_turns; }
    void setTurns(const QString& turns);

    bool showsRegenerate() const;
    bool showsGoal() const;
    Record goal() const;
    bool hasGoal() const;
    // A goal that is neither complete nor cancelled: it can be paused or resumed, and cancelled.
    bool goalUnfinished() const;
    bool goalActive() const;
    // "<tokens> tokens · <turns> turns".
    QString usage() const;
    bool canStart() const { return !m_objective.isEmpty(); }

    // Builds the command; a refusal shows in the problem line and opens nothing.
    void request(const ChatCommand& command, const QString& confirmation);
    void requestRegenerate();
    void requestStart();
    void requestPause();
    void requestResume();
    void requestCancel();

    const std::optional<Change>& pending() const { return m_pending; }
    const QString& confirmation() const { return m_confirmation; }
    bool confirming() const { return m_confirming; }
    // The dialog closed without "Confirm".
    void dismissConfirmation();
    // "Confirm": sends the pending command.
    void confirm();

    const std::optional<ServerPage>& portal() const { return m_portal; }
    void openPortal();
    // The server page's sheet closed: read the conversation again.
    void closePortal();

    // Reads the conversation, then its workers. Only the newest read writes what it got.
    QCoro::Task<void> load();
    void startLoad();
    QCoro::Task<void> perform(Change change);

Q_SIGNALS:
    void changed();

private:
    Record chatRecord() const { return m_response.object(QStringLiteral("chat")); }

    ChatToolsRequest m_context;
    Record m_response;
    QList<Record> m_workers;
    QString m_objective;
    QString m_budget = QStringLiteral("50000");
    QString m_turns = QStringLiteral("20");
    std::optional<QString> m_problem;
    bool m_busy = false;
    QString m_regenerationKey;
    std::optional<Change> m_pending;
    QString m_confirmation;
    bool m_confirming = false;
    std::optional<ServerPage> m_portal;
    quint64 m_loads = 0;
};
