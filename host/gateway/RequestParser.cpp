/*
 * Gathers one request from pieces of any size. feed() moves the state forward from Head through
 * Body to Done, or to Malformed, and never back; a request without a body goes from Head to Done
 * in one step. The reader alternates wanted() and feed() until wanted() is 0, calls end() if the
 * connection stops first, and takes the request once the state is Done.
 */
#include "host/gateway/RequestParser.h"

#include <QStringList>

namespace {

const QByteArray blankLine = QByteArrayLiteral("\r\n\r\n");

// A decimal integer with one optional sign, within 0 and the body limit.
bool readLength(const QString& text, qint64& length)
{
    // "+12" gives 12 and "-0" gives 0; "", "+", "-5" and "1 2" are refused, and length is then
    // left as it was.
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == QLatin1Char('+') || text[0] == QLatin1Char('-'))) {
        negative = text[0] == QLatin1Char('-');
        at = 1;
    }
    if (at == text.size())
        return false;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t digit = text[at].unicode();
        if (digit < u'0' || digit > u'9')
            return false;
        value = value * 10 + (digit - u'0');
        // Checked on every digit, so a long run of digits cannot overflow.
        if (value > RequestParser::bodyLimit)
            return false;
    }
    if (negative && value != 0)
        return false;
    length = value;
    return true;
}

} // namespace

RequestParser::State RequestParser::feed(QByteArrayView bytes)
{
    switch (m_state) {
    case State::Head: {
        if (bytes.isEmpty())
            return m_state;
        // Checked before the append: with 65,536 bytes gathered one more piece is still taken,
        // with 65,537 the request is refused.
        if (m_gathered.size() > headLimit)
            return m_state = State::Malformed;
        // The blank line may be split between pieces, so the search steps back three bytes. With
        // 100 bytes gathered that end in CR LF CR, a piece starting with LF is searched from 97
        // and matches there.
        const qsizetype from = std::max<qsizetype>(0, m_gathered.size() - 3);
        m_gathered.append(bytes);
        const qsizetype headEnd = m_gathered.indexOf(blankLine, from);
        if (headEnd < 0)
            return m_state;
        return m_state = readHead(headEnd);
    }
    case State::Body:
        m_request.body.append(bytes);
        return m_state = checkBody();
    case State::Done:
    case State::Malformed:
        break;
    }
    return m_state;
}

RequestParser::State RequestParser::end()
{
    // A finished request stays Done, so a close after it does no harm.
    if (m_state == State::Head || m_state == State::Body)
        m_state = State::Malformed;
    return m_state;
}

qsizetype RequestParser::wanted() const
{
    switch (m_state) {
    case State::Head:
        return headLimit;
    case State::Body:
        // Body means that bytes are still lacking, so this is above 0. Of 100,000 announced with
        // 30,000 present it asks for 65,536, then for the last 4,464.
        return qsizetype(std::min<qint64>(m_length - m_request.body.size(), headLimit));
    case State::Done:
    case State::Malformed:
        break;
    }
    return 0;
}

RequestParser::State RequestParser::readHead(qsizetype headEnd)
{
    const QString head = QString::fromUtf8(QByteArrayView(m_gathered).first(headEnd));
    // Only CR LF ends a line; a bare LF stays inside it.
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    // Two parts are enough: the HTTP version is not looked at, and repeated spaces count as one.
    const QStringList requestLine = lines.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (requestLine.size() < 2)
        return State::Malformed;
    const QStringList target = requestLine[1].split(QLatin1Char('?'), Qt::SkipEmptyParts);
    if (target.isEmpty())
        return State::Malformed;
    m_request.method = requestLine[0];
    m_request.path = target.first();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        m_request.headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    // Content-Length is the one measure of a body here; a chunked body would be taken with its
    // chunk lines in it.
    if (m_request.headers.contains(QStringLiteral("transfer-encoding")))
        return State::Malformed;
    const auto length = m_request.headers.constFind(QStringLiteral("content-length"));
    // Without the header m_length stays 0 and the request is done at its blank line.
    if (length != m_request.headers.cend() && !readLength(*length, m_length))
        return State::Malformed;

    // Whatever followed the blank line in the same piece is the start of the body.
    m_request.body = m_gathered.mid(headEnd + blankLine.size());
    m_gathered = QByteArray();
    return checkBody();
}

RequestParser::State RequestParser::checkBody()
{
    // Bytes that came with the head past the announced length stay in the body as they came;
    // later receives ask for no more than the body lacks.
    return m_request.body.size() < m_length ? State::Body : State::Done;
}
