#include "host/channel/Channel.h"

#include "client/api/WebSocketTask.h"
#include "host/channel/Wire.h"

#include <QWebSocket>

void Channel::send(const QJsonObject& frame, bool windowed)
{
    if (tap) {
        tap(frame);
        return;
    }
    if (!m_state.is(State::Kind::online))
        return;
    // Once one frame waits, later ones wait behind it, so none overtakes another.
    if (windowed && m_agreed.contains(QStringLiteral("replication")) &&
        (!m_held.isEmpty() || m_sent - m_handled >= window)) {
        m_held.append(frame);
        return;
    }
    transmit(frame);
}

void Channel::transmit(const QJsonObject& frame)
{
    if (!m_task)
        return;
    QString text;
    try {
        text = Wire::encode(frame, Wire::protocolVersion);
    } catch (const Wire::Refused&) {
        return;
    }
    ++m_sent;
    m_task->socket()->sendTextMessage(text);
}

void Channel::flush()
{
    while (!m_held.isEmpty() && m_sent - m_handled < window)
        transmit(m_held.takeFirst());
}
