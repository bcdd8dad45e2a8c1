/*
 * Releases held prompts whose session can be driven again; the others stay in m_waiting for a
 * later call.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

namespace {

QString resumeWhat()
{
    return QStringLiteral("The send of a held Voda prompt");
}

} // namespace

void Delivery::resumeVoda(std::optional<QString> chat)
{
    // The loop runs over a copy, since setWaiting() replaces the map and its listeners may change
    // it.
    const QMap<QString, QString> held = m_waiting;
    for (auto entry = held.cbegin(); entry != held.cend(); ++entry) {
        if (chat && *chat != entry.key())
            continue;
        const std::optional<Record> listed = m_chatList.find(entry.key());
        if (!listed || !m_chatList.canControl(*listed))
            continue;
        // Removed before the send is queued, so a second call in between cannot send the prompt
        // twice.
        QMap<QString, QString> waiting = m_waiting;
        waiting.remove(entry.key());
        setWaiting(std::move(waiting));
        // Sent from the event loop, not from inside whoever reported the change of control.
        QMetaObject::invokeMethod(
            this,
            [this, record = *listed, key = entry.value()] {
                runDetached(send(record, key), resumeWhat());
            },
            Qt::QueuedConnection);
    }
}
