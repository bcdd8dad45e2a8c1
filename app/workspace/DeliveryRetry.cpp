/*
 * Sends uncertain prompts again, either after a delay or when resend() goes through the outbox.
 * scheduleRetry() starts a detached wait for one chat, and retryAfter() calls send() only if the
 * feed is connected and the delivery still stands. Both ways pass the message key to send(), so a
 * draft that has changed in the meantime is not sent by mistake.
 */
#include "app/workspace/Alerts.h"
#include "app/workspace/ChatList.h"
#include "app/workspace/Delivery.h"
#include "app/workspace/Drafts.h"
#include "app/workspace/OpenChat.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"

#include <QPointer>

namespace {

QString retryWhat()
{
    return QStringLiteral("The resend of an uncertain prompt");
}

} // namespace

void Delivery::scheduleRetry(const QString& chat, const QString& key, std::chrono::seconds delay)
{
    // A chat has at most one live retry: the older wait is cancelled before the new one takes its
    // place in m_retries.
    if (const auto pending = m_retries.constFind(chat); pending != m_retries.constEnd())
        pending->cancel();
    const Cancellation cancellation;
    m_retries.insert(chat, cancellation);
    runDetached(retryAfter(chat, key, delay, cancellation), retryWhat());
}

QCoro::Task<void> Delivery::retryAfter(QString chat, QString key, std::chrono::seconds delay,
                                       Cancellation cancellation)
{
    // Nothing of the delivery is touched before the cancellation check: retiring or
    // destroying it cancels this wait.
    QPointer<Delivery> self(this);
    Clock& clock = m_clock;
    try {
        co_await clock.sleep(std::chrono::duration_cast<std::chrono::milliseconds>(delay),
                             cancellation);
    } catch (const Cancelled&) {
    }
    // The order counts: the cancellation and the pointer are tested before the first use of a
    // member.
    if (cancellation.isCancelled() || !self || !m_openChat.connected() ||
        !deliveryStands(chat, key))
        co_return;
    const std::optional<Record> listed = m_chatList.find(chat);
    if (!listed)
        co_return;
    co_await send(*listed, key);
}

bool Delivery::deliveryStands(const QString& chat, const QString& key) const
{
    if (m_outbox.pending().value(chat) != key)
        return false;
    const auto draft = m_drafts.entries().constFind(chat);
    return draft != m_drafts.entries().constEnd() && draft->key == key;
}

QCoro::Task<void> Delivery::resend()
{
    QPointer<Delivery> self(this);
    // Works on a copy, since send() can change the outbox while this loop is suspended.
    const QMap<QString, QString> pending = m_outbox.pending();
    for (auto entry = pending.cbegin(); entry != pending.cend(); ++entry) {
        // A send in the previous round may have outlived this delivery.
        if (!self)
            co_return;
        const auto draft = m_drafts.entries().constFind(entry.key());
        if (draft == m_drafts.entries().constEnd() || draft->key != entry.value())
            continue;
        const std::optional<Record> listed = m_chatList.find(entry.key());
        if (!listed)
            continue;
        co_await send(*listed, entry.value());
    }
}
