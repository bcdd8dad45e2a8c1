#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/conversation/Controller.h"
#include "client/conversation/DraftFile.h"
#include "client/conversation/Outbox.h"
#include "client/conversation/PromptDraft.h"

#include <QFlags>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Alerts;
class ChatList;
class Clock;
class Drafts;
class OpenChat;
class VudiAPI;

// Sending the composer drafts as prompts: the bodies held for an uncertain delivery (the
// outbox), the chats whose prompt is on its way, the retries after a lost connection and the
// prompts that wait for control of their Voda session to come back.
class Delivery : public QObject
{
    Q_OBJECT

public:
    enum Change
    {
        // The outbox.
        Outgoing = 1 << 0,
        Sending = 1 << 1,
        Waiting = 1 << 2,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // `signedIn` says whether the sign-in that made this delivery still holds.
    Delivery(VudiAPI& api, const Controller& controller, Clock& clock,
             std::function<bool()> signedIn, Alerts& alerts, Drafts& drafts, ChatList& chatList,
             OpenChat& openChat, QObject* parent = nullptr);
    ~Delivery() override;

    const Outbox& outbox() const { return m_outbox; }
    const QSet<QString>& sending() const { return m_sending; }
    // Per chat, the message key of a prompt held until its Voda session can be driven again.
    const QMap<QString, QString>& waiting() const { return m_waiting; }

    // Delivers the chat's draft as one prompt; with `expecting`, only while the draft still has
    // that message key. Every attempt of one key posts the same body. Never throws: the outcome
    // is in the drafts, the open chat's status, the outbox and the error line.
    QCoro::Task<void> send(Record chat, std::optional<QString> expecting = std::nullopt);
    // Sends every delivery the outbox still holds once more, one after the other.
    QCoro::Task<void> resend();
    // Sends the prompts held in `waiting` whose Voda session can be driven again: the given
    // chat's only, or every chat's. Returns at once; the sends run on their own.
    void resumeVoda(std::optional<QString> chat = std::nullopt);

    // Drops what is held for the chat.
    void forget(const QString& chat);
    // Ends the retries and drops everything held, as when the sign-in ends.
    void clear();

Q_SIGNALS:
    void changed(Delivery::Changes changes);

private:
    friend class PartWrites;

    void setOutbox(::Outbox outbox);
    void setSending(QSet<QString> sending);
    void setWaiting(QMap<QString, QString> waiting);

    // The steps of send() after admission, and what settles it.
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

    VudiAPI& m_api;
    const Controller& m_controller;
    Clock& m_clock;
    std::function<bool()> m_signedIn;
    Alerts& m_alerts;
    Drafts& m_drafts;
    ChatList& m_chatList;
    OpenChat& m_openChat;

    ::Outbox m_outbox;
    QSet<QString> m_sending;
    QMap<QString, QString> m_waiting;
    QHash<QString, Cancellation> m_retries;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Delivery::Changes)
