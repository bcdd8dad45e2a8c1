/*
 * Applies one live-feed event in two passes. The first handles events about any chat or device: it
 * updates the chat list, raises notices and errors, or calls the hooks. The second runs only when
 * the event names the selected chat; it feeds run frames to the transcript, schedules a history
 * reload or sets the status line. Frames counted here also tell a history load in progress that
 * its page's run state is outdated.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/OpenChat.h"

#include <QJsonValue>

namespace {

// Members of a session or queue event that carry the session's control state.
const QStringList& controlMembers()
{
    static const QStringList members{
        QStringLiteral("controller"), QStringLiteral("controllerRevision"),
        QStringLiteral("connection"), QStringLiteral("stopUnconfirmed"), QStringLiteral("queue")};
    return members;
}

bool isRunFrame(const QString& type)
{
    // "history.changed" and "command.updated" also concern the open chat but are not listed, so
    // they do not raise the frame count.
    static const QStringList runFrames{QStringLiteral("pi"), QStringLiteral("run.snapshot"),
                                       QStringLiteral("run.state"), QStringLiteral("ui.request"),
                                       QStringLiteral("ui.resolved")};
    return runFrames.contains(type);
}

bool isTrue(const Record& event, const QString& key)
{
    // A strict comparison: a missing member, the text "true" and the number 1 all count as false.
    return event.fields().value(key) == QJsonValue(true);
}

} // namespace

void OpenChat::receive(const Record& event)
{
    const QString type = event.text(QStringLiteral("type"));
    const QString chatID = event.text(QStringLiteral("chatId"));

    if (type == QLatin1String("chat.updated")) {
        const Record chat = event.object(QStringLiteral("chat"));
        // Taken before update() replaces the stored chat, because the notice depends on the step
        // from the old record to the new one.
        const std::optional<Record> previous = m_chatList.find(chat.id());
        m_chatList.update(chat);
        if (m_alerts.liveAlerts()) {
            // Read back so that the notice is judged on the chat as the list holds it; when the
            // list does not hold it, no notice is shown.
            const std::optional<Record> stored = m_chatList.find(chat.id());
            const std::optional<ChatNotice> notice =
                stored ? ChatNotice::transition(previous, *stored, m_selected,
                                                isTrue(event, QStringLiteral("quiet")))
                       : std::nullopt;
            if (notice)
                m_alerts.showNotice(stored->id(), *notice);
        }
    } else if (type == QLatin1String("chat.deleted")) {
        m_hooks.gone(chatID);
    } else if (type == QLatin1String("projects.changed") ||
               type == QLatin1String("models.changed") ||
               type == QLatin1String("voda.workspace.updated")) {
        m_chatList.indexChanged();
    } else if (type == QLatin1String("voda.device.updated")) {
        // An event without "online" counts as offline too.
        if (!isTrue(event, QStringLiteral("online"))) {
            const QString device = event.text(QStringLiteral("deviceId"));
            m_chatList.markOffline(device);
        }
        m_chatList.indexChanged();
    } else if (type == QLatin1String("voda.session.updated") ||
               type == QLatin1String("voda.queue.updated")) {
        const std::optional<Record> chat = m_chatList.find(chatID);
        if (chat) {
            // Starts from the stored execution object, so members outside controlMembers() keep
            // their values when the object is put back.
            QJsonObject execution = chat->execution().fields();
            for (const QString& member : controlMembers()) {
                // A member missing from the event keeps its stored value, while one present as
                // null overwrites it.
                if (event.fields().contains(member))
                    execution.insert(member, event.fields().value(member));
            }
            m_chatList.update(chat->merging({{QStringLiteral("execution"), execution}}));
            // Called for each such event about a known chat, even when it carried none of the
            // control members.
            m_hooks.controlChanged(chatID);
        }
    } else if (type == QLatin1String("error") ||
               (type == QLatin1String("toast") &&
                event.text(QStringLiteral("level")) == QLatin1String("error"))) {
        m_alerts.showError(event.text(QStringLiteral("message"),
                                      QStringLiteral("The server rejected this action.")));
    }

    // The selection is read only now, so a hook above that closed the chat also ends the handling
    // here. Events without a chat ID stop here as well.
    if (chatID.isEmpty() || !m_selected || chatID != *m_selected)
        return;
    if (isRunFrame(type)) {
        // Raised before the transcript changes, so that load() can tell that a frame arrived after
        // its request went out.
        setFrameCount(m_frameCount + 1);
        changeTimeline([&](Transcript& timeline) { timeline.frame(event); }, Newest);
        // The transcript has taken the frame by now, so running() gives the state after it. Once
        // the run is over, the history is reloaded.
        if (type == QLatin1String("run.state") && !m_timeline.running())
            reconcile(chatID);
    } else if (type == QLatin1String("history.changed")) {
        reconcile(chatID);
    } else if (type == QLatin1String("command.updated")) {
        const Record command = event.object(QStringLiteral("command"));
        const QString state = command.text(QStringLiteral("state"));
        // Other command states leave the status line as it is.
        if (state == QLatin1String("failed") || state == QLatin1String("rejected"))
            setStatus(command.text(QStringLiteral("message"),
                                   QStringLiteral("Message failed. Check this conversation before "
                                                  "retrying.")));
    }
}
