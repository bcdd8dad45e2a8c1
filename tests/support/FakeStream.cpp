/*
 * Passes the test's chunks to the connection of the latest request; once that connection is
 * deleted the guarded pointer turns null and sends are silently dropped.
 */
#include "tests/support/FakeStream.h"

#include "tests/support/FakeConnection.h"

FakeStream::FakeStream(QObject* parent) : QObject(parent)
{
    m_head.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/event-stream")}};
}

void FakeStream::setHead(int status, QList<std::pair<QByteArray, QByteArray>> headers)
{
    m_head.status = status;
    // Replaces the whole list, the default Content-Type included, and affects only requests
    // attached afterwards.
    m_head.headers = std::move(headers);
}

void FakeStream::send(const QByteArray& piece)
{
    if (m_connection)
        m_connection->sendChunk(piece);
}

void FakeStream::finish()
{
    if (m_connection)
        m_connection->endStream();
}

qint64 FakeStream::unsentBytes() const
{
    return m_connection ? m_connection->unsentBytes() : 0;
}

void FakeStream::attach(FakeConnection* connection)
{
    ++m_requests;
    m_connection = connection;
    connection->beginStream(m_head);
}
