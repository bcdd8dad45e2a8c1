/*
 * Works through received bytes with a cursor, `used`, that the reading methods move forward.
 * take() repeats the step for the current stage, so one piece may hold interim heads, the final
 * head and the whole body. parseHead() fills the status and headers, from which frame() settles
 * how the body ends and whether the connection may persist. Anything split between pieces waits in
 * m_gathered, which the head and the chunk lines share in turn. Complete, Cut and Malformed are
 * final.
 */
#include "host/gateway/ResponseParser.h"

#include <QList>
#include <algorithm>

namespace {

const QByteArray blankLine = QByteArrayLiteral("\r\n\r\n");

// The comma-separated items of a header value, trimmed and lower-cased.
QList<QByteArray> items(const QByteArray& value)
{
    // split() gives one empty item for an empty value, so the list is never empty and callers may
    // use first() and constLast() unchecked.
    QList<QByteArray> list;
    for (const QByteArray& item : value.split(','))
        list.append(item.trimmed().toLower());
    return list;
}

bool digitsOnly(const QByteArray& text)
{
    // Qt's number conversions accept a sign and surrounding spaces, so the text is tested before
    // it is converted.
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

ResponseParser::Stage ResponseParser::take(QByteArrayView bytes, QByteArray& body)
{
    qsizetype used = 0;
    // A response that ends exactly with the piece leaves the loop here and counts no surplus.
    while (used < bytes.size()) {
        switch (m_stage) {
        case Stage::Head:
            readHead(bytes, used);
            break;
        case Stage::Body:
            readBody(bytes, used, body);
            break;
        case Stage::Complete:
            // Vudi never sends before it is asked: a connection that did is not trusted again.
            m_surplus = true;
            return m_stage;
        case Stage::Cut:
        case Stage::Malformed:
            return m_stage;
        }
    }
    return m_stage;
}

ResponseParser::Stage ResponseParser::closed()
{
    // Length and chunked bodies mark their own end, so a close during one comes too early; a body
    // that runs until the close ends properly by it.
    if (m_stage == Stage::Body && m_framing == Framing::UntilClose)
        m_stage = Stage::Complete;
    else if (m_stage == Stage::Head || m_stage == Stage::Body)
        m_stage = Stage::Cut;
    return m_stage;
}

ResponseParser::Stage ResponseParser::fail()
{
    m_stage = Stage::Malformed;
    m_gathered.clear();
    return m_stage;
}

ResponseParser::Stage ResponseParser::readHead(QByteArrayView bytes, qsizetype& used)
{
    const qsizetype before = m_gathered.size();
    m_gathered.append(bytes.sliced(used));
    // Steps back three bytes for a blank line split between two pieces.
    const qsizetype end = m_gathered.indexOf(blankLine, std::max<qsizetype>(0, before - 3));
    if (end < 0) {
        used = bytes.size();
        return m_gathered.size() > lineLimit ? fail() : m_stage;
    }
    if (end > lineLimit)
        return fail();
    // `end` counts from the start of m_gathered, `used` from the start of this piece. With 10
    // bytes gathered before and the blank line at 40, the head took 40 + 4 - 10 = 34 bytes of the
    // piece.
    used += end + blankLine.size() - before;
    const QByteArray head = m_gathered.left(end);
    // Body bytes gathered along with the head are dropped here and read again from the piece,
    // where `used` now points at them.
    m_gathered.clear();
    if (!parseHead(head))
        return fail();
    // An interim answer ("100 Continue") is followed by the real one.
    if (m_status < 200)
        m_headers.clear();
    else
        frame();
    // After an interim answer this is still Head, and take() goes on to read the next head.
    return m_stage;
}

bool ResponseParser::parseHead(const QByteArray& head)
{
    // Splitting at LF alone accepts lines with or without CR; trimming removes the CR.
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    const qsizetype space = statusLine.indexOf(' ');
    const QByteArray version = statusLine.left(space);
    // In "HTTP/1.1 200 OK" the space is at 8, the code at 9 to 11, and index 12 must be a space.
    // "HTTP/1.1 200" passes without a reason text, "HTTP/1.1 2000" is refused.
    const QByteArray code = statusLine.mid(space + 1, 3);
    if (space < 0 || !version.startsWith("HTTP/1.") || !digitsOnly(code) ||
        (statusLine.size() > space + 4 && statusLine[space + 4] != ' '))
        return false;
    const int status = code.toInt();
    // A switch of protocols was never asked for.
    if (status < 100 || status == 101)
        return false;
    m_status = status;
    m_http11 = version != "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        // Joining keeps repeated headers comparable: two Content-Length lines of 5 become "5, 5",
        // which frame() splits again.
        auto known = m_headers.find(name);
        if (known == m_headers.end())
            m_headers.insert(name, value);
        else
            *known += ", " + value;
    }
    return true;
}

void ResponseParser::frame()
{
    const QList<QByteArray> connection = items(header("connection"));
    // HTTP/1.1 persists unless told "close"; HTTP/1.0 has to say "keep-alive". "close" wins when
    // both are present.
    m_persistent = !connection.contains("close") && (m_http11 || connection.contains("keep-alive"));
    for (const QByteArray& item : items(header("keep-alive"))) {
        // "timeout=5, max=100" gives 5 seconds. Cutting at nine digits keeps the number in range
        // however long it is.
        if (item.startsWith("timeout=") && digitsOnly(item.mid(8)))
            m_keepAlive = std::chrono::seconds(item.mid(8).left(9).toLongLong());
    }

    m_stage = Stage::Body;
    const bool hasLength = m_headers.contains("content-length");
    // Comes before the length headers: a 304 may announce the length of a body that it does not
    // send.
    if (m_status == 204 || m_status == 304) {
        m_framing = Framing::None;
        m_stage = Stage::Complete;
    } else if (m_headers.contains("transfer-encoding")) {
        // The last coding decides the framing, so "gzip, chunked" is chunked; the gzip inside is
        // not undone.
        const bool chunked = items(header("transfer-encoding")).constLast() == "chunked";
        m_framing = chunked ? Framing::Chunked : Framing::UntilClose;
        // Both framings at once is how requests get smuggled: never reuse such a connection.
        if (!chunked || hasLength)
            m_persistent = false;
    } else if (hasLength) {
        const QList<QByteArray> lengths = items(header("content-length"));
        const bool agree = std::all_of(lengths.begin(), lengths.end(),
                                       [&](const QByteArray& l) { return l == lengths.first(); });
        // Equal repeats are accepted, "5, 6" is not. Eighteen digits always fit a qint64.
        if (!agree || !digitsOnly(lengths.first()) || lengths.first().size() > 18) {
            fail();
            return;
        }
        m_framing = Framing::Length;
        m_remaining = lengths.first().toLongLong();
        // An empty body must complete here, because readBody() runs only when more bytes arrive.
        if (m_remaining == 0)
            m_stage = Stage::Complete;
    } else {
        // Only the close ends such a body, so no connection is left to reuse.
        m_framing = Framing::UntilClose;
        m_persistent = false;
    }
}

void ResponseParser::readBody(QByteArrayView bytes, qsizetype& used, QByteArray& body)
{
    switch (m_framing) {
    case Framing::Chunked:
        readChunks(bytes, used, body);
        return;
    case Framing::UntilClose:
        body.append(bytes.sliced(used));
        used = bytes.size();
        return;
    case Framing::Length: {
        // With 10 bytes lacking and 25 in the piece, 10 are taken; the other 15 make take() mark
        // the surplus.
        const qsizetype count = qsizetype(std::min<qint64>(m_remaining, bytes.size() - used));
        body.append(bytes.sliced(used, count));
        used += count;
        m_remaining -= count;
        if (m_remaining == 0)
            m_stage = Stage::Complete;
        return;
    }
    case Framing::None:
        m_stage = Stage::Complete;
        return;
    }
}

void ResponseParser::readChunks(QByteArrayView bytes, qsizetype& used, QByteArray& body)
{
    QByteArray line;
    // m_chunkPart and m_remaining carry over between pieces, so a chunk may break off anywhere.
    // For "4", "Wiki", "0" and an empty line, the parts run Size, Data, DataEnd, Size, Trailers.
    while (m_stage == Stage::Body && used < bytes.size()) {
        switch (m_chunkPart) {
        case ChunkPart::Size: {
            if (!takeLine(bytes, used, line))
                return;
            const qsizetype extension = line.indexOf(';');
            const QByteArray size = (extension < 0 ? line : line.left(extension)).trimmed();
            bool ok = false;
            // Fifteen hex digits stay below 2^60. A longer size leaves ok false and fails;
            // "1a;x=1" loses its extension and gives 26.
            m_remaining = size.size() <= 15 ? size.toLongLong(&ok, 16) : 0;
            if (!ok || m_remaining < 0 || size.startsWith('+') || size.startsWith('-')) {
                fail();
                return;
            }
            m_chunkPart = m_remaining == 0 ? ChunkPart::Trailers : ChunkPart::Data;
            break;
        }
        case ChunkPart::Data: {
            const qsizetype count = qsizetype(std::min<qint64>(m_remaining, bytes.size() - used));
            body.append(bytes.sliced(used, count));
            used += count;
            m_remaining -= count;
            if (m_remaining == 0)
                m_chunkPart = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd:
            if (!takeLine(bytes, used, line))
                return;
            // Data must be followed directly by a line end; anything else means the chunk size was
            // wrong.
            if (!line.isEmpty()) {
                fail();
                return;
            }
            m_chunkPart = ChunkPart::Size;
            break;
        case ChunkPart::Trailers:
            if (!takeLine(bytes, used, line))
                return;
            // Trailer lines are read and dropped until the empty one ends the response.
            if (line.isEmpty())
                m_stage = Stage::Complete;
            break;
        }
    }
}

bool ResponseParser::takeLine(QByteArrayView bytes, qsizetype& used, QByteArray& line)
{
    const qsizetype end = bytes.indexOf('\n', used);
    if (end < 0) {
        m_gathered.append(bytes.sliced(used));
        used = bytes.size();
        // Refuses an endless line while it grows, before it can fill the memory.
        if (m_gathered.size() > lineLimit)
            fail();
        // False means either that more bytes are needed or that the line failed; callers return in
        // both cases, and m_stage tells which.
        return false;
    }
    line = m_gathered + bytes.sliced(used, end - used).toByteArray();
    m_gathered.clear();
    used = end + 1;
    // Done on the joined line, since the CR may have come with the piece before: "1a\r" and then
    // "\n" still give "1a".
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.size() > lineLimit) {
        fail();
        return false;
    }
    return true;
}
