#include "host/channel/Channel.h"

#include "client/api/WebSocketTask.h"
#include "host/channel/MaskedTextFrame.h"
#include "host/channel/Wire.h"

#include <QRandomGenerator>
#include <QWebSocket>

namespace {

// A fresh key for every frame, never zero, as QWebSocket draws its own.
quint32 maskingKey()
{
    quint32 key = 0;
    while (key == 0)
        key = QRandomGenerator::global()->generate();
    return key;
}

} // namespace

void Channel::send(const QJsonObject& frame, bool windowed)
{
    if (tap) {
        tap(frame);
        return;
    }
    sendOrHold(frame, windowed);
}

void Channel::sendEncoded(QByteArray text, bool windowed)
{
    if (tap) {
        tap(Wire::unencoded(text));
        return;
    }
    sendOrHold(std::move(text), windowed);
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
    std::visit([this](auto&& outgoing) { transmit(std::move(outgoing)); }, frame);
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
    write(text.toUtf8());
}

void Channel::transmit(QByteArray text)
{
    // Refused as encode() refuses it.
    if (!m_task || text.size() > Wire::maxFrameBytes)
        return;
    ++m_sent;
    write(std::move(text));
}

void Channel::write(QByteArray text)
{
    // Whole frames straight onto the connection, in order with those QWebSocket writes there
    // itself (pings, the close); like QWebSocket, nothing goes out unless it is connected.
    QTcpSocket* transport = m_task->transport();
    if (!transport || m_task->socket()->state() != QAbstractSocket::ConnectedState)
        return;
    MaskedTextFrame::write(*transport, text, maskingKey());
}

void Channel::flush()
{
    while (!m_held.isEmpty() && m_sent - m_handled < window)
        std::visit([this](auto&& outgoing) { transmit(std::move(outgoing)); }, m_held.takeFirst());
}
