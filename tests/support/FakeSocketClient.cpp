/*
 * Speaks the server side of the WebSocket protocol over a socket that has already received an
 * upgrade request. Incoming bytes gather in a buffer, readFrames cuts whole frames from it, and
 * handleFrame records messages, answers pings and carries out the closing handshake. Outgoing
 * frames all pass through sendFrame, which goes silent once a close frame was sent or the socket
 * is gone. A null socket pointer is the one sign of a finished connection.
 */
#include "tests/support/FakeSocketClient.h"

#include "tests/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace {

enum Opcode : quint8
{
    Continuation = 0x0,
    Text = 0x1,
    Binary = 0x2,
    Close = 0x8,
    Ping = 0x9,
    Pong = 0xA,
};

QByteArray handshakeAnswer(const FakeRequest& upgrade)
{
    // The client checks this value against its own key, so the suffix must stay exactly as the
    // protocol fixes it.
    const QByteArray accept = QCryptographicHash::hash(upgrade.header("sec-websocket-key") +
                                                           "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                                                       QCryptographicHash::Sha1)
                                  .toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\n"
           "Upgrade: websocket\r\n"
           "Connection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           accept + "\r\n\r\n";
}

QByteArray closePayload(quint16 code, const QByteArray& reason)
{
    // The code travels in network byte order ahead of the reason: 1000 becomes the bytes 03 E8.
    QByteArray payload(2, Qt::Uninitialized);
    qToBigEndian(code, payload.data());
    return payload + reason;
}

} // namespace

FakeSocketClient::FakeSocketClient(QSslSocket* socket, FakeRequest upgrade, QByteArray unread,
                                   QObject* parent)
    : QObject(parent), m_socket(socket), m_request(std::move(upgrade)), m_buffer(std::move(unread))
{
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        readFrames();
    });
    connect(socket, &QSslSocket::disconnected, this, [this] {
        // The signal comes from the socket itself, so deletion waits for the event loop. The
        // pointer is cleared before disconnected() is emitted, so listeners already see
        // isConnected() as false.
        m_socket->deleteLater();
        m_socket = nullptr;
        Q_EMIT disconnected();
    });
    // The handshake answer must go out before any frame. Bytes that arrived with the upgrade are
    // then read by hand, since no further readyRead is promised for them.
    socket->write(handshakeAnswer(m_request));
    readFrames();
}

void FakeSocketClient::readFrames()
{
    // One read may bring several frames, hence the loop. The socket is tested each round because
    // handling a frame can end the connection and clear it.
    while (m_socket && m_buffer.size() >= 2) {
        const auto* bytes = reinterpret_cast<const uchar*>(m_buffer.constData());
        const bool final = bytes[0] & 0x80;
        const quint8 opcode = bytes[0] & 0x0F;
        const bool masked = bytes[1] & 0x80;
        quint64 length = bytes[1] & 0x7F;
        qsizetype position = 2;
        // Lengths up to 125 sit in the second byte itself; 126 and 127 announce a 2-byte or 8-byte
        // length after it. For 200 bytes the header holds 126, then 00 C8, and position moves to
        // 4.
        if (length == 126) {
            if (m_buffer.size() < 4)
                return;
            length = qFromBigEndian<quint16>(bytes + 2);
            position = 4;
        } else if (length == 127) {
            if (m_buffer.size() < 10)
                return;
            length = qFromBigEndian<quint64>(bytes + 2);
            position = 10;
        }
        // A server fails the connection on a client frame without a mask.
        if (!masked) {
            drop();
            return;
        }
        const qsizetype maskAt = position;
        position += 4;
        if (quint64(m_buffer.size() - position) < length)
            return;
        QByteArray payload = m_buffer.mid(position, qsizetype(length));
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char(payload[i] ^ bytes[maskAt + i % 4]);
        // Only now may the frame leave the buffer, because bytes points into it and the unmasking
        // above still read the mask there.
        m_buffer.remove(0, position + qsizetype(length));
        handleFrame(opcode, final, std::move(payload));
    }
}

void FakeSocketClient::handleFrame(quint8 opcode, bool final, QByteArray payload)
{
    switch (opcode) {
    case Continuation:
    case Text:
    case Binary:
        // A continuation carries no type of its own, so the first frame's opcode is kept until the
        // last one. Text "Hel" without the final bit, then a final continuation "lo", is recorded
        // once as "Hello". Pings in between leave the fragments alone.
        if (opcode != Continuation) {
            m_fragmentOpcode = opcode;
            m_fragments.clear();
        }
        m_fragments += payload;
        if (!final)
            return;
        if (m_fragmentOpcode == Text) {
            m_texts.append(QString::fromUtf8(m_fragments));
            Q_EMIT textReceived(m_texts.last());
        } else {
            m_binaries.append(m_fragments);
        }
        return;
    case Ping:
        ++m_pings;
        if (m_answersPings)
            sendFrame(Pong, payload);
        return;
    case Pong:
        ++m_pongs;
        return;
    case Close:
        m_closeCode = payload.size() >= 2 ? qFromBigEndian<quint16>(payload.constData()) : 1005;
        m_closeReason = QString::fromUtf8(payload.mid(2));
        // Echoes just the code, without the reason. When close() started the handshake, this frame
        // is the client's answer and nothing more is sent.
        if (!m_closeSent)
            sendFrame(Close, payload.left(2));
        m_closeSent = true;
        // The server ends the TCP connection once both sides said goodbye.
        m_socket->disconnectFromHost();
        return;
    default:
        drop();
    }
}

void FakeSocketClient::sendFrame(quint8 opcode, const QByteArray& payload)
{
    if (!m_socket || m_closeSent)
        return;
    // Every frame goes out whole, with the final bit set (text starts with 0x81), and unmasked, as
    // the protocol requires of a server.
    QByteArray frame(1, char(0x80 | opcode));
    const qsizetype size = payload.size();
    if (size < 126) {
        frame += char(size);
    } else if (size <= 0xFFFF) {
        frame += char(126);
        QByteArray length(2, Qt::Uninitialized);
        qToBigEndian(quint16(size), length.data());
        frame += length;
    } else {
        frame += char(127);
        QByteArray length(8, Qt::Uninitialized);
        qToBigEndian(quint64(size), length.data());
        frame += length;
    }
    m_socket->write(frame + payload);
}

void FakeSocketClient::sendText(const QString& text)
{
    sendFrame(Text, text.toUtf8());
}

void FakeSocketClient::sendBinary(const QByteArray& data)
{
    sendFrame(Binary, data);
}

void FakeSocketClient::ping(const QByteArray& payload)
{
    sendFrame(Ping, payload);
}

void FakeSocketClient::close(quint16 code, const QString& reason)
{
    sendFrame(Close, closePayload(code, reason.toUtf8()));
    m_closeSent = true;
}

void FakeSocketClient::drop()
{
    if (m_socket)
        m_socket->abort();
}

bool FakeSocketClient::waitForTexts(int count, int timeoutMs) const
{
    // Counts all texts since the connection began, so waiting for a second message takes a count
    // of 2.
    return waitUntil([&] { return m_texts.size() >= count; }, timeoutMs);
}

bool FakeSocketClient::waitForDisconnected(int timeoutMs) const
{
    return waitUntil([&] { return m_socket == nullptr; }, timeoutMs);
}
