#pragma once

#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/async/Clock.h"
#include "client/async/TaskSlot.h"
#include "client/conversation/ChatNotice.h"
#include "client/conversation/Controller.h"
#include "client/conversation/DraftFile.h"
#include "client/conversation/DraftSnapshot.h"
#include "client/conversation/Outbox.h"
#include "client/conversation/PromptDraft.h"
#include "client/conversation/Transcript.h"
#include "client/stores/Link.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Preferences;
class VudiAPI;
class Wakeup;

// The state of one signed-in account that every screen is given: its lists, the selection and
// filters, the open chat's history, the composer drafts and their copy in the secret store, and
// the one place errors are shown. Lives on the GUI thread; every field announces its changes,
// and a write of a value equal to the stored one (where the type has equality) announces
// nothing.
class Workspace : public QObject
{
    Q_OBJECT

public:
    // Sends no request and cannot fail. `preferences` holds the in-app alert switch.
    Workspace(std::shared_ptr<VudiAPI> api, Record account, Controller controller,
              Preferences& preferences, Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~Workspace() override;

    VudiAPI& api() const { return *m_api; }
    const std::shared_ptr<VudiAPI>& sharedApi() const { return m_api; }
    const Controller& controller() const { return m_controller; }
    // What the screens of this account keep between launches, and the time they run on.
    Preferences& preferences() const { return m_preferences; }
    Clock& clock() const { return m_clock; }

    const Record& account() const { return m_account; }
    void setAccount(Record account);
    // Sends an account change and takes the answer's "user" as the account; an answer about
    // another user, or without an id, throws "Account update could not be verified.".
    QCoro::Task<void> saveAccount(struct Change change);

    void setOnExpiry(std::function<void()> onExpiry);
    void setSignedIn(std::function<bool()> signedIn);
    bool signedIn() const;

    Alerts& alerts() const { return *m_alerts; }
    Drafts& drafts() const { return *m_drafts; }
    ChatList& chatList() const { return *m_chatList; }
    OpenChat& openChat() const { return *m_openChat; }

    // "alerts." + the server origin + "." + the account's "id": the in-app alert switch.
    QString alertKey() const;

    const Link& link() const { return m_link; }
    void setLink(Link link);

    // Prompt delivery bookkeeping.
    const Outbox& outbox() const { return m_outbox; }
    void setOutbox(Outbox outbox);
    const QSet<QString>& sending() const { return m_sending; }
    void setSending(QSet<QString> sending);
    const QMap<QString, QString>& waiting() const { return m_waiting; }
    void setWaiting(QMap<QString, QString> waiting);
    const std::optional<QString>& transfersOpen() const { return m_transfersOpen; }
    void setTransfersOpen(std::optional<QString> transfersOpen);
    const std::optional<QString>& toolsOpen() const { return m_toolsOpen; }
    void setToolsOpen(std::optional<QString> toolsOpen);

    // Drops a chat and everything held for it.
    void remove(const QString& chat);
    // Ends every task and forgets what the sign-in held.
    void retire();

    // Prompt delivery as the live feed and the refresh reach it: resend() and resumeVoda() below
    // unless replaced (tests watch the calls this way); unset, they do nothing.
    void setResend(std::function<QCoro::Task<void>()> resend);
    void setResumeVoda(std::function<void(std::optional<QString>)> resumeVoda);

    // Prompt delivery.
    // Delivers the chat's draft as one prompt; with `expecting`, only while the draft still has
    // that message key. Every attempt of one key posts the same body. Never throws: the outcome
    // is in the drafts, `status`, the outbox and the error line.
    QCoro::Task<void> send(Record chat, std::optional<QString> expecting = std::nullopt);
    // Sends every delivery the outbox still holds once more, one after the other.
    QCoro::Task<void> resend();
    // Sends the prompts held in `waiting` whose Voda session can be driven again: the given
    // chat's only, or every chat's. Returns at once; the sends run on their own.
    void resumeVoda(std::optional<QString> chat = std::nullopt);

Q_SIGNALS:
    void accountChanged();
    void linkChanged();
    void outboxChanged();
    void sendingChanged();
    void waitingChanged();
    void transfersOpenChanged();
    void toolsOpenChanged();

private:
    ChatList::Hooks listHooks();

    OpenChat::Hooks openHooks();

    // Prompt delivery: the steps of send() after admission, and what settles it.
    QCoro::Task<void> deliver(Record chat, QString key);
    // The files with their stored names; nothing when the sign-in ended on the way.
    QCoro::Task<std::optional<QList<DraftFile>>> uploadFiles(Record chat, QString key,
                                                             QList<DraftFile> files);
    void accepted(const QString& chat, const QString& key);
    void failed(const QString& chat, const QString& key, std::exception_ptr error);
    void reportDelivery(const QString& chat, std::exception_ptr error);
    void finishSending(const QString& chat);
    // Changes the chat's draft in place when it still has `key`; false when it has not.
    bool changeSentDraft(const QString& chat, const QString& key,
                         const std::function<void(PromptDraft&)>& change);
    void scheduleRetry(const QString& chat, const QString& key, std::chrono::seconds delay);
    QCoro::Task<void> retryAfter(QString chat, QString key, std::chrono::seconds delay,
                                 Cancellation cancellation);
    // Whether the outbox and the chat's draft both still stand for this delivery.
    bool deliveryStands(const QString& chat, const QString& key) const;

    std::shared_ptr<VudiAPI> m_api;
    Record m_account;
    Controller m_controller;
    Preferences& m_preferences;
    Clock& m_clock;
    std::function<void()> m_onExpiry;
    std::function<bool()> m_signedIn;
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<Drafts> m_drafts;
    std::unique_ptr<ChatList> m_chatList;
    std::unique_ptr<OpenChat> m_openChat;

    Link m_link;
    Outbox m_outbox;
    QSet<QString> m_sending;
    QHash<QString, Cancellation> m_retries;
    QMap<QString, QString> m_waiting;
    std::optional<QString> m_transfersOpen;
    std::optional<QString> m_toolsOpen;
    std::function<QCoro::Task<void>()> m_resend;
    std::function<void(std::optional<QString>)> m_resumeVoda;
};
