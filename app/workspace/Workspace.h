#pragma once

#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"
#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/async/Clock.h"
#include "client/conversation/Controller.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Preferences;
class VudiAPI;
struct Change;

// One signed-in account as every screen is given it: the client, the account, and the parts
// that hold its state, each announcing its own changes (the alerts, the drafts, the chat list,
// the open chat and the delivery of prompts). Lives on the GUI thread. A part writes its own
// fields; what spans parts (dropping a chat, the end of the sign-in) goes through here.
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
    QCoro::Task<void> saveAccount(Change change);
    // Reads the signed-in account again and takes it only when this is the newest read, the
    // answer names the same person and the account did not change meanwhile. Never throws:
    // every failure, a cancellation included, leaves the account as it was.
    QCoro::Task<void> refreshAccount(Cancellation cancellation);

    void setOnExpiry(std::function<void()> onExpiry);
    void setSignedIn(std::function<bool()> signedIn);
    bool signedIn() const;
    // "alerts." + the server origin + "." + the account's "id": the in-app alert switch.
    QString alertKey() const;

    Alerts& alerts() const { return *m_alerts; }
    Drafts& drafts() const { return *m_drafts; }
    ChatList& chatList() const { return *m_chatList; }
    OpenChat& openChat() const { return *m_openChat; }
    Delivery& delivery() const { return *m_delivery; }

    // Drops a chat and everything held for it, and says so.
    void remove(const QString& chat);
    // Ends every task and forgets what the sign-in held.
    void retire();

    // Prompt delivery as the live feed and the refresh reach it: the delivery's resend() and
    // resumeVoda() unless replaced (tests watch the calls this way); unset, they do nothing.
    void setResend(std::function<QCoro::Task<void>()> resend);
    void setResumeVoda(std::function<void(std::optional<QString>)> resumeVoda);

Q_SIGNALS:
    void accountChanged();
    // The chat is gone from this account: views drop what they keep for it.
    void chatRemoved(const QString& chat);

private:
    ChatList::Hooks listHooks();
    OpenChat::Hooks openHooks();

    std::shared_ptr<VudiAPI> m_api;
    Record m_account;
    Controller m_controller;
    Preferences& m_preferences;
    Clock& m_clock;
    std::function<void()> m_onExpiry;
    std::function<bool()> m_signedIn;
    std::function<QCoro::Task<void>()> m_resend;
    std::function<void(std::optional<QString>)> m_resumeVoda;

    // Declared in the order they are made: each part is given the ones before it, and goes
    // away before them.
    std::unique_ptr<Alerts> m_alerts;
    std::unique_ptr<Drafts> m_drafts;
    std::unique_ptr<ChatList> m_chatList;
    std::unique_ptr<OpenChat> m_openChat;
    std::unique_ptr<Delivery> m_delivery;
};
