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
    sendOrHold(frame, windowed);
}

void Channel::sendEncoded(const QByteArray& text, bool windowed)
{
    if (tap) {
        tap(Wire::unencoded(text));
        return;
    }
    sendOrHold(text, windowed);
}

void Channel::sendOrHold(Outgoing frame, bool windowed)
{
    if (!m_state.is(State::Kind::online))
        return;
    // Once one frame waits, later ones wait behind it, so none overtakes another.
    if (windowed && m_agreed.contains(QStringLiteral("replication")) &&
        (!m_held.isEmpty() || m_sent - m_handled >= window)) {
        m_held.append(std::move(frame));
        return;
    }
    std::visit([this](const auto& outgoing) { transmit(outgoing); }, frame);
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

void Channel::transmit(const QByteArray& text)
{
    // Refused as encode() refuses it.
    if (!m_task || text.size() > Wire::maxFrameBytes)
        return;
    ++m_sent;
    m_task->socket()->sendTextMessage(QString::fromUtf8(text));
}

void Channel::flush()
{
    while (!m_held.isEmpty() && m_sent - m_handled < window)
        std::visit([this](const auto& outgoing) { transmit(outgoing); }, m_held.takeFirst());
}
