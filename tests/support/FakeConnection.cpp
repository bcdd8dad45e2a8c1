/*
 * Serves HTTP/1.x on one accepted socket. Arriving bytes collect in a buffer; serveNext takes one
 * whole request off its front and hands it to the serve callback, which replies through answer, or
 * through beginStream, sendChunk and endStream. A flag marks the request being served: the next
 * one waits in the buffer until the reply has ended, so replies keep the order of requests.
 * takeSocket ends this role and gives the raw socket away.
 */
#include "tests/support/FakeConnection.h"

#include <QTimer>

namespace {

// Bounds only a head whose blank line has not arrived: beyond 65536 bytes the request counts as
// malformed instead of being awaited further.
constexpr qsizetype headLimit = 64 * 1024;

// Incomplete means wait for more bytes and parse again from the start; Malformed is answered with
// 400 and closes the connection.
enum class Parse
{
    Incomplete,
    Malformed,
    Complete
};

QString percentDecoded(QByteArrayView text)
{
    // Only %XX: a "+" must reach the test as sent.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toByteArray()));
}

// Splits before it decodes, so an encoded "&" or "=" stays part of its value. "/a%20b?x=1&flag"
// gives the path "/a b", x as "1" and flag with a null string.
void readTarget(FakeRequest& request)
{
    const QByteArray& target = request.rawTarget;
    const qsizetype mark = target.indexOf('?');
    request.path = percentDecoded(target.left(mark < 0 ? target.size() : mark));
    if (mark < 0)
        return;
    for (const QByteArray& item : target.mid(mark + 1).split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        if (equals < 0)
            request.query.insert(percentDecoded(item), QString());
        else
            request.query.insert(percentDecoded(item.left(equals)),
                                 percentDecoded(item.mid(equals + 1)));
    }
}

// Reads a chunked body starting at start; on success end is just past it.
Parse readChunks(const QByteArray& buffer, qsizetype start, QByteArray& body, qsizetype& end)
{
    // Each round reads one chunk. For "5\r\nhello\r\n" the size line ends at 1, so 1 + 2 + 5 + 2 =
    // 10 bytes must be there, and the next chunk starts at 10.
    qsizetype position = start;
    for (;;) {
        const qsizetype lineEnd = buffer.indexOf("\r\n", position);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(position, lineEnd - position);
        // Drops a chunk extension, which follows the size after a semicolon.
        sizeText =
            sizeText.left(sizeText.indexOf(';') < 0 ? sizeText.size() : sizeText.indexOf(';'));
        bool ok = false;
        const qsizetype size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Malformed;
        if (size == 0) {
            // The last chunk: skip any trailers up to the empty line.
            const qsizetype trailerEnd = buffer.indexOf("\r\n\r\n", lineEnd);
            // The search starts at the size line's own line break, so "0\r\n\r\n" without trailers
            // matches at once.
            if (trailerEnd < 0)
                return Parse::Incomplete;
            end = trailerEnd + 4;
            return Parse::Complete;
        }
        if (buffer.size() < lineEnd + 2 + size + 2)
            return Parse::Incomplete;
        body += buffer.mid(lineEnd + 2, size);
        position = lineEnd + 2 + size + 2;
    }
}

// Takes one whole request off the front of buffer.
Parse takeRequest(QByteArray& buffer, FakeRequest& request)
{
    // The buffer is shortened only when a request is complete, so an incomplete one can be parsed
    // again once more bytes came. The request may be partly filled by then, which is why each try
    // needs a fresh one.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > headLimit ? Parse::Malformed : Parse::Incomplete;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return Parse::Malformed;
    request.method = requestLine[0];
    request.rawTarget = requestLine[1];
    readTarget(request);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Also refuses a line that starts with the colon and so has no name.
        if (colon <= 0)
            return Parse::Malformed;
        // Names are stored in lower case, which is how the lookups here ask for them.
        request.headers.append(
            std::pair(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed()));
    }
    const qsizetype bodyStart = headEnd + 4;
    // Chunked framing is looked at first; a Content-Length beside it is ignored.
    if (request.header("transfer-encoding").toLower().contains("chunked")) {
        qsizetype end = 0;
        const Parse chunks = readChunks(buffer, bodyStart, request.body, end);
        if (chunks == Parse::Complete)
            buffer.remove(0, end);
        return chunks;
    }
    bool ok = true;
    const QByteArray lengthText = request.header("content-length");
    // No length means no body, so the request ends with its head.
    const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
    if (!ok || length < 0)
        return Parse::Malformed;
    if (buffer.size() < bodyStart + length)
        return Parse::Incomplete;
    request.body = buffer.mid(bodyStart, length);
    // Whatever follows belongs to the next request and stays in the buffer.
    buffer.remove(0, bodyStart + length);
    return Parse::Complete;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool wantsClose(const FakeRequest& request)
{
    return request.header("connection").toLower().contains("close");
}

} // namespace

FakeConnection::FakeConnection(QSslSocket* socket, Serve serve, QObject* parent)
    : QObject(parent), m_socket(socket), m_serve(std::move(serve))
{
    // The connection owns the socket from here on, until takeSocket gives it away.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, [this] {
        m_buffer += m_socket->readAll();
        serveNext();
    });
    connect(socket, &QSslSocket::disconnected, this, [this] {
        // Cleared so that a reply that comes late finds no socket and does nothing. The deletion
        // is deferred because this runs inside the socket's own signal.
        m_socket = nullptr;
        deleteLater();
    });
}

void FakeConnection::serveNext()
{
    if (m_serving || !m_socket)
        return;
    FakeRequest request;
    const Parse parse = takeRequest(m_buffer, request);
    if (parse == Parse::Incomplete)
        return;
    // Set before the reply to a malformed request too, since answer does nothing unless a request
    // is being served.
    m_serving = true;
    if (parse == Parse::Malformed) {
        m_closeAfterAnswer = true;
        answer(FakeReply::error(400, QStringLiteral("Malformed request."),
                                QStringLiteral("bad_request")));
        return;
    }
    m_closeAfterAnswer = wantsClose(request);
    m_serve(this, std::move(request));
}

void FakeConnection::answer(const FakeReply& reply)
{
    if (!m_socket || !m_serving)
        return;
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) {
        // A length among the given headers is left out, because the one sent is computed below.
        if (name.compare("content-length", Qt::CaseInsensitive) != 0)
            head += name + ": " + value + "\r\n";
    }
    // A dropped reply promises more than it sends: for a body of 100 bytes it announces 164,
    // writes 50 and disconnects, so the client sees the body cut off. The serving flag stays set,
    // so no further request is taken.
    const qsizetype announced = reply.dropMidway ? reply.body.size() + 64 : reply.body.size();
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    if (m_closeAfterAnswer)
        head += "Connection: close\r\n";
    head += "\r\n";
    if (reply.dropMidway) {
        m_socket->write(head + reply.body.left(reply.body.size() / 2));
        m_socket->disconnectFromHost();
        return;
    }
    m_socket->write(head + reply.body);
    m_serving = false;
    if (m_closeAfterAnswer) {
        m_socket->disconnectFromHost();
        return;
    }
    // A client may already have sent its next request on this connection.
    QTimer::singleShot(0, this, &FakeConnection::serveNext);
}

// Sends the head only and leaves the request marked as served; sendChunk and endStream rely on
// that mark, and endStream clears it.
void FakeConnection::beginStream(const FakeReply& head)
{
    if (!m_socket || !m_serving)
        return;
    QByteArray text =
        "HTTP/1.1 " + QByteArray::number(head.status) + ' ' + reasonPhrase(head.status) + "\r\n";
    for (const auto& [name, value] : head.headers)
        text += name + ": " + value + "\r\n";
    text += "Transfer-Encoding: chunked\r\n";
    if (m_closeAfterAnswer)
        text += "Connection: close\r\n";
    text += "\r\n";
    m_socket->write(text);
}

void FakeConnection::sendChunk(const QByteArray& piece)
{
    // An empty piece must not be written: its size line would be 0, which ends the stream.
    if (!m_socket || !m_serving || piece.isEmpty())
        return;
    // Sizes are in hexadecimal, so a piece of 26 bytes is preceded by "1a".
    m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
}

void FakeConnection::endStream()
{
    if (!m_socket || !m_serving)
        return;
    m_socket->write("0\r\n\r\n");
    m_serving = false;
    if (m_closeAfterAnswer) {
        m_socket->disconnectFromHost();
        return;
    }
    // Through the event loop, so the caller's code finishes before the next request is served.
    QTimer::singleShot(0, this, &FakeConnection::serveNext);
}

// Hands the socket to the caller, who then owns it; it must still be connected. Signals and parent
// are detached first, so this object's deletion does not touch it. Bytes already read go out
// through the argument, since the socket will not deliver them again.
QSslSocket* FakeConnection::takeSocket(QByteArray* unread)
{
    QSslSocket* socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->setParent(nullptr);
    *unread = std::exchange(m_buffer, {});
    deleteLater();
    return socket;
}
