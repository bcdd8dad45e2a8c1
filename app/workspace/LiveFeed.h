#pragma once

#include "app/workspace/LiveFeedBackoff.h"
#include "client/async/Cancellation.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class ChatList;
class Clock;
class LiveFeedSocket;
class OpenChat;
class VudiAPI;

// One run of the open chat's live feed: a connection at a time to the server's feed for one
// open chat and one watched device, reconnecting with back-off, until the run is cancelled,
// replaced by a newer one (the open chat's generation moved on) or the session expired.
class LiveFeed
{
public:
    // What the run tells its open chat besides the events it receives.
    struct Reports
    {
        std::function<void(bool)> connected;
        // Connected: the held prompts may go again.
        std::function<void()> resend;
        std::function<void()> expired;
    };

    LiveFeed(OpenChat& open, VudiAPI& api, ChatList& chatList, Clock& clock,
             std::optional<QString> chat, std::optional<QString> device, QUuid run,
             Cancellation cancellation, Reports reports);

    // Never throws.
    QCoro::Task<void> run();

private:
    // Still cancelled by nobody, the open chat still there and still following this run.
    bool current() const;
    // One connection, from opening the socket to the end of its reading loop. Throws when it
    // failed; returns when it ended in order.
    QCoro::Task<void> connect();
    QCoro::Task<void> read(std::shared_ptr<LiveFeedSocket> socket);
    // After a failure: checks the session when due (or when the server refused the connection
    // as signed out) and waits. False when the run must end.
    QCoro::Task<bool> recover(bool signedOut);

    QPointer<OpenChat> m_open;
    VudiAPI& m_api;
    ChatList& m_chatList;
    Clock& m_clock;
    std::optional<QString> m_chat;
    std::optional<QString> m_device;
    QUuid m_run;
    Cancellation m_cancellation;
    Reports m_reports;
    LiveFeedBackoff m_backoff;
};
