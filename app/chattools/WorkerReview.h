#pragma once

#include "app/chattools/ChatToolsRequest.h"
#include "client/actions/WorkerAction.h"
#include "client/api/Record.h"
#include "client/documents/ServerPage.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <optional>
#include <qcorotask.h>

// The page of one worker of a conversation: its task, result and usage, its criteria and the
// verifier's checks, its isolated changes and the messages exchanged with it. The person
// messages, stops or resumes it from here.
class WorkerReview : public QObject
{
    Q_OBJECT
    // Followed by the sheet, which cannot be closed while a command runs.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // `chat` is the parent conversation as the tools sheet read it, `initial` the worker's entry
    // in its worker list.
    WorkerReview(ChatToolsRequest context, Record chat, Record initial, QObject* parent = nullptr);

    const ChatToolsRequest& context() const { return m_context; }
    const Record& chat() const { return m_chat; }
    const std::optional<Record>& current() const { return m_current; }
    // What the page shows: the worker as last loaded, else as the list gave it.
    const Record& shown() const { return m_current ? *m_current : m_initial; }
    QString title() const;
    QString status() const;
    // "<turns> turns · <tokens> tokens", when both are numbers.
    std::optional<QString> usage() const;
    bool running() const;
    QStringList criteria() const;
    bool showsVerification() const;
    QString verificationTitle() const;
    // The recorded snapshot's lines when it says whether it passed.
    std::optional<QString> snapshot() const;
    QStringList snapshotEvidence() const;
    bool showsNoChecks() const;
    bool showsControl() const;
    bool showsComposer() const;
    bool offersDirection() const;

    const QList<Record>& checks() const { return m_checks; }
    const QList<Record>& messages() const { return m_messages; }
    const QList<Record>& changes() const { return m_changes; }
    static QString checkTitle(const Record& check);
    static QString checkOutput(const Record& check);
    static QString changeState(const Record& change);
    static QString sender(const Record& message);

    const std::optional<QString>& problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QString& kind() const { return m_kind; }
    void setKind(const QString& kind);
    const QString& key() const { return m_key; }
    bool canSend() const;

    const QString& question() const { return m_question; }
    const std::optional<WorkerAction>& pending() const { return m_pending; }
    // "Send message": a new direction is confirmed first, anything else goes at once.
    void send();
    // "Stop worker" / "Resume worker": asks first.
    void askControl();
    // "Confirm" in the dialog.
    void confirm();
    // The dialog closed, however.
    void dismissQuestion();

    const std::optional<ServerPage>& portal() const { return m_portal; }
    void openPortal();
    void closePortal();

    // Reads the worker, then its checks, messages and changes; the first failure ends it.
    QCoro::Task<void> load();
    QCoro::Task<void> reload();
    void startReload();
    QCoro::Task<void> perform(WorkerAction action);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<QList<Record>> list(WorkerAction action, Record worker, QString key);

    ChatToolsRequest m_context;
    Record m_chat;
    Record m_initial;
    std::optional<Record> m_current;
    QList<Record> m_checks;
    QList<Record> m_messages;
    QList<Record> m_changes;
    std::optional<QString> m_problem;
    std::optional<ServerPage> m_portal;
    QString m_text;
    QString m_kind = QStringLiteral("info");
    QString m_key;
    QString m_question;
    std::optional<WorkerAction> m_pending;
    bool m_busy = false;
};
