/*
 * Keeps the state of prompt deliveries and announces its changes. The setters of the sending and
 * waiting containers emit only when assign() reports a difference, while a new outbox is announced
 * without a comparison. Retries are ended through their cancellations, by clear() as well as on
 * destruction.
 */
#include "app/workspace/Delivery.h"

#include "app/workspace/Assign.h"

Delivery::Delivery(VudiAPI& api, const Controller& controller, Clock& clock,
                   std::function<bool()> signedIn, Alerts& alerts, Drafts& drafts,
                   ChatList& chatList, OpenChat& openChat, QObject* parent)
    : QObject(parent), m_api(api), m_controller(controller), m_clock(clock),
      m_signedIn(std::move(signedIn)), m_alerts(alerts), m_drafts(drafts), m_chatList(chatList),
      m_openChat(openChat)
{}

Delivery::~Delivery()
{
    // Retries still waiting resume while the fields are intact and find themselves cancelled.
    for (const Cancellation& retry : std::as_const(m_retries))
        retry.cancel();
}

void Delivery::forget(const QString& chat)
{
    // Both go before the one announcement, so no listener sees the chat half forgotten.
    Changes changes = Outgoing;
    if (m_waiting.remove(chat) > 0)
        changes |= Waiting;
    // A retry still sleeping for this chat is not cancelled here; when it wakes, deliveryStands()
    // compares its key with the outbox and the draft.
    m_outbox.forget(chat);
    Q_EMIT changed(changes);
}

void Delivery::clear()
{
    // Cancelled before the list is emptied, because afterwards m_retries no longer leads to the
    // sleeping coroutines.
    for (const Cancellation& retry : std::as_const(m_retries))
        retry.cancel();
    m_retries.clear();
    Changes changes = Outgoing;
    if (!m_waiting.isEmpty())
        changes |= Waiting;
    m_waiting.clear();
    m_outbox = ::Outbox();
    Q_EMIT changed(changes);
}

void Delivery::setOutbox(::Outbox outbox)
{
    m_outbox = std::move(outbox);
    Q_EMIT changed(Outgoing);
}

void Delivery::setSending(QSet<QString> sending)
{
    if (assign(m_sending, std::move(sending)))
        Q_EMIT changed(Sending);
}

void Delivery::setWaiting(QMap<QString, QString> waiting)
{
    if (assign(m_waiting, std::move(waiting)))
        Q_EMIT changed(Waiting);
}
