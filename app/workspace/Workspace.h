#pragma once

#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Drafts.h"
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

    // "alerts." + the server origin + "." + the account's "id": the in-app alert switch.
    QString alertKey() const;

    // Selection, filters and connection.
    const std::optional<QString>& selected() const { return m_selected; }
    // A different chat (or none) cancels the history load and empties the transcript and status.
    void setSelected(std::optional<QString> selected);
    const std::optional<QString>& watchedDevice() const { return m_watchedDevice; }
    void setWatchedDevice(std::optional<QString> watchedDevice);
    bool connected() const { return m_connected; }
    void setConnected(bool connected);
    const Link& link() const { return m_link; }
    void setLink(Link link);
    const Outbox& outbox() const { return m_outbox; }
    void setOutbox(Outbox outbox);

    // The open chat.
    const QString& status() const { return m_status; }
    void setStatus(QString status);
    const Transcript& timeline() const { return m_timeline; }
    void setTimeline(Transcript timeline);
    bool historyLoading() const { return m_historyLoading; }
    void setHistoryLoading(bool historyLoading);
    qint64 scrollEvent() const { return m_scrollEvent; }
    void setScrollEvent(qint64 scrollEvent);
    const QUuid& generation() const { return m_generation; }
    void setGeneration(QUuid generation);
    qint64 frameCount() const { return m_frameCount; }
    void setFrameCount(qint64 frameCount);

    // Prompt delivery bookkeeping.
    const QSet<QString>& sending() const { return m_sending; }
    void setSending(QSet<QString> sending);
    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const QMap<QString, QString>& waiting() const { return m_waiting; }
    void setWaiting(QMap<QString, QString> waiting);
    const std::optional<QString>& transfersOpen() const { return m_transfersOpen; }
    void setTransfersOpen(std::optional<QString> transfersOpen);
    const std::optional<QString>& toolsOpen() const { return m_toolsOpen; }
    void setToolsOpen(std::optional<QString> toolsOpen);

    // Loading.
    // One page (80 entries) of the open chat's history into the transcript.
    QCoro::Task<void> load(QString chat, bool older, Cancellation cancellation = {});

    // Chat list upkeep.
    // Drops a chat and everything held for it.
    void remove(const QString& chat);
    // Reloads the chat 0.2 s after the last call.
    void reconcile(const QString& chat);

    // Retirement.
    void retire();

    // Live feed and Voda-session control.
    // Follows the server's live feed for the open `chat` and the watched `device` until
    // cancelled, replaced by a newer run, or the session turned out to be expired. Never throws.
    QCoro::Task<void> follow(std::optional<QString> chat, std::optional<QString> device,
                             Cancellation cancellation = {});
    // Applies one event of the live feed (or a control answer dressed as one). Never throws.
    void receive(const Record& event);
    // Takes (or returns) control of the chat's Voda session; failures go to the error line.
    QCoro::Task<void> control(Record chat, bool take);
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

    // Chat operations. None of them throws: failures go to report().
    // Deletes the chat on the server, then drops it here.
    QCoro::Task<void> deleteChat(Record chat);
    // Patches the chat with `fields` (pinning: {"pinned": bool}) and takes the answer's chat.
    // Nothing is sent for a chat that cannot be driven or is managed.
    QCoro::Task<void> modify(Record chat, QJsonObject fields);
    // Archives or restores an independent Voda session; nothing while Voda is off.
    QCoro::Task<void> toggleArchive(Record chat);
    // Posts "/api/chats/<id>/<path>" with `body`; one action at a time across all chats
    // (`busy`). For the open chat the status shows the answer's stop text and the chat reloads.
    QCoro::Task<void> action(Record chat, QString path, QJsonObject body);

Q_SIGNALS:
    void accountChanged();
    void selectedChanged();
    void watchedDeviceChanged();
    void connectedChanged();
    void linkChanged();
    void outboxChanged();
    void statusChanged();
    void timelineChanged();
    void sendingChanged();
    void busyChanged();
    void historyLoadingChanged();
    void scrollEventChanged();
    void generationChanged();
    void frameCountChanged();
    void waitingChanged();
    void transfersOpenChanged();
    void toolsOpenChanged();

private:
    ChatList::Hooks listHooks();

    // One run of follow(): the loop reads and writes the fields of the store.
    friend class LiveFeed;

    void changeTimeline(const std::function<void(Transcript&)>& change);

    // One request of a chat operation: the change is prepared and sent, `answered` takes the
    // answer; a failure (also of the preparation) is reported, then `failed` runs. Neither runs
    // once the workspace is gone.
    using Answered = std::function<void(const Record&)>;
    QCoro::Task<void> sendChange(std::function<struct Change()> prepare, Answered answered,
                                 std::function<void()> failed = {});
    // The same with `busy` set while it runs: one such request at a time.
    QCoro::Task<void> whileBusy(std::function<struct Change()> prepare, Answered answered,
                                std::function<void()> failed = {});
    // Takes the answer's chat into `chats`.
    Answered mergeChat();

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

    std::optional<QString> m_selected;
    std::optional<QString> m_watchedDevice;
    bool m_connected = false;
    Link m_link;
    Outbox m_outbox;
    QString m_status;
    Transcript m_timeline;
    QSet<QString> m_sending;
    bool m_busy = false;
    bool m_historyLoading = false;
    qint64 m_scrollEvent = 0;
    QUuid m_generation;
    qint64 m_frameCount = 0;
    TaskSlot m_historyTask;
    QHash<QString, Cancellation> m_retries;
    QMap<QString, QString> m_waiting;
    std::optional<QString> m_transfersOpen;
    std::optional<QString> m_toolsOpen;
    std::function<QCoro::Task<void>()> m_resend;
    std::function<void(std::optional<QString>)> m_resumeVoda;
};
