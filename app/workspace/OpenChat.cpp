/*
 * Keeps the open chat's state and announces changes through the changed() signal. Most setters
 * emit only when assign() returns true, while the transcript setters emit on each call. State is
 * written before the signal goes out, because a listener may act on it at once.
 */
#include "app/workspace/OpenChat.h"

#include "app/workspace/Assign.h"

// The generation starts as a fresh UUID, so a load has a value to compare even before a feed run
// sets one.
OpenChat::OpenChat(VudiAPI& api, const Controller& controller, Clock& clock, Alerts& alerts,
                   ChatList& chatList, Hooks hooks, QObject* parent)
    : QObject(parent), m_api(api), m_controller(controller), m_clock(clock), m_alerts(alerts),
      m_chatList(chatList), m_hooks(std::move(hooks)), m_generation(QUuid::createUuid()),
      m_historyTask(QStringLiteral("The history load"))
{}

OpenChat::~OpenChat()
{
    // Work still running resumes while the fields are intact and finds itself cancelled.
    m_historyTask.cancel();
}

void OpenChat::select(std::optional<QString> selected)
{
    if (!assign(m_selected, std::move(selected)))
        return;
    // The old chat's transcript, status and load go before anyone hears of the new chat: a
    // listener starts the new chat's load at once.
    m_timeline = Transcript();
    // The flags are gathered into one signal: leaving a chat with an empty status emits Selected |
    // Timeline, and one with a status shown adds Status.
    Changes changes = Selected | Timeline;
    if (assign(m_status, QString()))
        changes |= Status;
    m_historyTask.cancel();
    Q_EMIT changed(changes);
}

void OpenChat::watchDevice(std::optional<QString> watchedDevice)
{
    if (assign(m_watchedDevice, std::move(watchedDevice)))
        Q_EMIT changed(WatchedDevice);
}

void OpenChat::showStatus(const QString& chat, QString status)
{
    // An empty optional equals no QString, so with no chat open the text is dropped, even for an
    // empty `chat`.
    if (m_selected == chat)
        setStatus(std::move(status));
}

void OpenChat::forget(const QString& chat)
{
    if (m_selected == chat)
        select(std::nullopt);
}

void OpenChat::clear()
{
    // The selection, the status line and the network path stay as they are.
    m_historyTask.cancel();
    setConnected(false);
    setTimeline(Transcript());
}

void OpenChat::updateLink(bool satisfied, const QStringList& interfaces)
{
    ::Link link = m_link;
    // Works on a copy, so that assign() can compare the new path with the stored one.
    link.update(satisfied, interfaces);
    if (assign(m_link, std::move(link)))
        Q_EMIT changed(NetworkPath);
}

void OpenChat::setStatus(QString status)
{
    if (assign(m_status, std::move(status)))
        Q_EMIT changed(Status);
}

void OpenChat::setTimeline(Transcript timeline)
{
    m_timeline = std::move(timeline);
    Q_EMIT changed(Timeline);
}

void OpenChat::changeTimeline(const std::function<void(Transcript&)>& change, Changes also)
{
    // The change is complete before listeners hear of it, and Timeline is announced even if it
    // altered nothing.
    change(m_timeline);
    Q_EMIT changed(Timeline | also);
}

void OpenChat::setHistoryLoading(bool historyLoading)
{
    if (assign(m_historyLoading, historyLoading))
        Q_EMIT changed(HistoryLoading);
}

void OpenChat::setGeneration(QUuid generation)
{
    // A new value makes loads begun under the old one discard their answers and failures.
    if (assign(m_generation, generation))
        Q_EMIT changed(Generation);
}

void OpenChat::setFrameCount(qint64 frameCount)
{
    if (assign(m_frameCount, frameCount))
        Q_EMIT changed(FrameCount);
}

void OpenChat::setConnected(bool connected)
{
    if (assign(m_connected, connected))
        Q_EMIT changed(Connected);
}

void OpenChat::setBusy(bool busy)
{
    if (assign(m_busy, busy))
        Q_EMIT changed(Busy);
}
