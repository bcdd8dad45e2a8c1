#pragma once

#include "client/api/Record.h"
#include "client/async/Cancellation.h"
#include "client/async/TaskSlot.h"
#include "client/conversation/Controller.h"
#include "client/conversation/Transcript.h"
#include "client/stores/Link.h"

#include <QFlags>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcorotask.h>

class Alerts;
class ChatList;
class Clock;
class VudiAPI;
struct Change;

// The chat open in the window and what the server's live feed says about it: the selection,
// its history and run state, the status line, and the feed's connection and network path. One chat
// operation that waits for its answer (a stop, an answer to a question, taking control) runs at a
// time.
class OpenChat : public QObject
{
    Q_OBJECT

public:
    enum Change
    {
        Selected = 1 << 0,
        WatchedDevice = 1 << 1,
        Status = 1 << 2,
        Timeline = 1 << 3,
        HistoryLoading = 1 << 4,
        // The transcript got newer entries at its end: the newest page, or a live frame.
        Newest = 1 << 5,
        Generation = 1 << 6,
        FrameCount = 1 << 7,
        Connected = 1 << 8,
        Busy = 1 << 9,
        NetworkPath = 1 << 10,
    };
    Q_DECLARE_FLAGS(Changes, Change)
    Q_FLAG(Changes)

    // How the open chat reaches the rest of the account.
    struct Hooks
    {
        // The server says the chat is gone (or not this account's).
        std::function<void(const QString&)> gone;
        // Whoever drives the chat's Voda session changed.
        std::function<void(const QString&)> controlChanged;
        // The live feed is back after a failure or at its start.
        std::function<void()> connected;
        // The sign-in expired.
        std::function<void()> expired;
    };

    OpenChat(VudiAPI& api, const Controller& controller, Clock& clock, Alerts& alerts,
             ChatList& chatList, Hooks hooks, QObject* parent = nullptr);
    ~OpenChat() override;

    const std::optional<QString>& selected() const { return m_selected; }
    // A different chat (or none) cancels the history load and empties the transcript and status.
    void select(std::optional<QString> selected);
    const std::optional<QString>& watchedDevice() const { return m_watchedDevice; }
    void watchDevice(std::optional<QString> watchedDevice);

    const QString& status() const { return m_status; }
    const Transcript& timeline() const { return m_timeline; }
    bool historyLoading() const { return m_historyLoading; }
    // The live feed's current run; the history loads of another run write nothing.
    const QUuid& generation() const { return m_generation; }
    // The live run frames received so far.
    qint64 frameCount() const { return m_frameCount; }
    bool connected() const { return m_connected; }
    // The computer's network path, as the system reports it; the feed follows its generation.
    const ::Link& link() const { return m_link; }
    // The system reported a path: whether it is usable, and over which interfaces.
    void updateLink(bool satisfied, const QStringList& interfaces);
    bool busy() const { return m_busy; }

    // Shows `status` when `chat` is the open one.
    void showStatus(const QString& chat, QString status);
    // Closes the chat when it is the open one.
    void forget(const QString& chat);
    // Stops the loads and the feed's state, as when the sign-in ends.
    void clear();

    // One page (80 entries) of the open chat's history into the transcript.
    QCoro::Task<void> load(QString chat, bool older, Cancellation cancellation = {});
    // Reloads the chat 0.2 s after the last call.
    void reconcile(const QString& chat);

    // Follows the server's live feed for the open `chat` and the watched `device` until
    // cancelled, replaced by a newer run, or the session turned out to be expired. Never throws.
    QCoro::Task<void> follow(std::optional<QString> chat, std::optional<QString> device,
                             Cancellation cancellation = {});
    // Applies one event of the live feed (or a control answer dressed as one). Never throws.
    void receive(const Record& event);

    // Posts "/api/chats/<id>/<path>" with `body`; one action at a time across all chats
    // (`busy`). For the open chat the status shows the answer's stop text and the chat reloads.
    QCoro::Task<void> action(Record chat, QString path, QJsonObject body);
    // Takes (or returns) control of the chat's Voda session; failures go to the error line.
    QCoro::Task<void> control(Record chat, bool take);

Q_SIGNALS:
    void changed(OpenChat::Changes changes);

private:
    friend class PartWrites;

    void setStatus(QString status);
    void setTimeline(Transcript timeline);
    // Announces the change with `also`.
    void changeTimeline(const std::function<void(Transcript&)>& change, Changes also = {});
    void setHistoryLoading(bool historyLoading);
    void setGeneration(QUuid generation);
    void setFrameCount(qint64 frameCount);
    void setConnected(bool connected);
    void setBusy(bool busy);
    // The request with `busy` set while it runs.
    QCoro::Task<void> whileBusy(std::function<::Change()> prepare,
                                std::function<void(const Record&)> answered,
                                std::function<void()> failed = {});

    VudiAPI& m_api;
    const Controller& m_controller;
    Clock& m_clock;
    Alerts& m_alerts;
    ChatList& m_chatList;
    Hooks m_hooks;

    std::optional<QString> m_selected;
    std::optional<QString> m_watchedDevice;
    QString m_status;
    Transcript m_timeline;
    bool m_historyLoading = false;
    QUuid m_generation;
    qint64 m_frameCount = 0;
    bool m_connected = false;
    ::Link m_link;
    bool m_busy = false;
    TaskSlot m_historyTask;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(OpenChat::Changes)
