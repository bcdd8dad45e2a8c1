#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "client/async/TaskSlot.h"
#include "host/channel/Wire.h"
#include "host/files/OffThread.h"
#include "host/session/JournalRead.h"
#include "host/session/SessionHost.h"

namespace {

// The head every frame of a pass carries.
QJsonObject passHead(const QString& chatId, qint64 generation, const JournalRead& read)
{
    const bool append = read.mode == JournalRead::Mode::append;
    return {
        {QStringLiteral("type"), QStringLiteral("replicate")},
        {QStringLiteral("chatId"), chatId},
        {QStringLiteral("generation"), generation},
        {QStringLiteral("mode"), append ? QStringLiteral("append") : QStringLiteral("snapshot")},
        {QStringLiteral("offset"), read.offset},
        {QStringLiteral("prefixSha256"), read.prefixSha256},
    };
}

} // namespace

void AgentSession::relay(qint64 generation, qint64 seq, const QJsonObject& event)
{
    m_host.send(QJsonObject{
        {QStringLiteral("type"), QStringLiteral("session.event")},
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("generation"), generation},
        {QStringLiteral("seq"), seq},
        {QStringLiteral("event"), slim(event)},
    });
}

void AgentSession::resume(Cursor cursor, SessionMeta::Replica replica)
{
    if (!m_resumed) {
        m_resumed = true;
        if (cursor.seq > 0) {
            // Events numbered here before Vudi answered continue Vudi's numbering.
            for (Entry& entry : m_journal)
                if (entry.generation == cursor.generation)
                    entry.seq += cursor.seq;
            m_seq.insert(cursor.generation, m_seq.value(cursor.generation, 0) + cursor.seq);
        }
    }
    m_cursor = cursor;
    m_meta.replica = std::move(replica);
    endPass();
    // The journal may have changed while Vudi was away.
    m_digest.reset();
    m_wholeFrom = m_pass;
    for (const Entry& entry : m_journal)
        if ((entry.generation == cursor.generation && entry.seq > cursor.seq) ||
            entry.generation > cursor.generation)
            relay(entry.generation, entry.seq, entry.event);
    replicate();
}

void AgentSession::detach()
{
    m_cursor.reset();
    endPass();
}

void AgentSession::endPass()
{
    m_replicating = false;
    ++m_pass;
}

void AgentSession::replicate()
{
    if (!m_cursor || m_replicating || !m_host.replicates())
        return;
    m_replicating = true;
    runDetached(replicatePass(m_pass), QStringLiteral("a replication pass"));
}

QCoro::Task<void> AgentSession::replicatePass(quint64 pass)
{
    const Cancellation life = m_life;
    const SessionMeta::Replica replica = m_meta.replica;
    const qint64 generation = std::max(replica.generation, m_meta.generation);
    JournalRead::Request request{journalPath(), replica, replica.generation >= m_meta.generation,
                                 std::nullopt};
    // The digest goes with the read, and comes back with the next one.
    if (m_digest && m_digestGeneration == generation)
        request.known = std::exchange(m_digest, std::nullopt);
    const std::function<JournalRead()> work = [request] {
        return JournalRead::take(request);
    };
    ++m_journalReads;
    std::optional<JournalRead> read;
    try {
        read = co_await OffThread<JournalRead>::run(work);
    } catch (const std::exception&) {
        // Nothing to send; the next trigger tries again.
    }
    if (life.isCancelled())
        co_return;
    --m_journalReads;
    if (read && read->hashed && pass >= m_wholeFrom && (pass == m_pass || !m_digest)) {
        m_digest = read->hashed;
        m_digestGeneration = generation;
    }
    // A resume, a detach or Vudi's reset ended this pass meanwhile.
    if (pass != m_pass)
        co_return;
    if (!read || read->mode == JournalRead::Mode::nothing) {
        m_replicating = false;
        co_return;
    }
    const QJsonObject head = passHead(m_meta.chatId, generation, *read);
    for (const QByteArray& text :
         Wire::encodedChunks(read->body, head, Wire::maxChunkBytes, Wire::protocolVersion))
        m_host.sendEncoded(text);
}

void AgentSession::replicated(QJsonObject ack)
{
    endPass();
    const QJsonValue sha = ack.value(QStringLiteral("sha256"));
    const SessionMeta::Replica replica{
        jsonInteger(ack.value(QStringLiteral("generation"))).value_or(0),
        jsonInteger(ack.value(QStringLiteral("offset"))).value_or(0),
        sha.isString() ? sha.toString() : QString(),
    };
    const bool changed = !(replica == m_meta.replica);
    m_meta.replica = replica;
    trySave();
    if (changed)
        replicate();
}
