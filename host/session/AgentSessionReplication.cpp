#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "client/async/TaskSlot.h"
#include "host/channel/Wire.h"
#include "host/files/OffThread.h"
#include "host/session/JournalRead.h"
#include "host/session/SessionHost.h"

#include <exception>
#include <functional>
#include <utility>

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

// The most a session keeps of the memory of its last pass, for the body and for its texts.
constexpr qsizetype keptBufferBytes = 6 * 1024 * 1024;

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
                                 std::exchange(m_journalBuffer, {})};
    // The whole journal is read, and the part Vudi holds hashed: off the host's thread.
    std::function<JournalRead()> reading = [request = std::move(request)]() mutable {
        return JournalRead::take(std::move(request));
    };
    ++m_journalReads;
    std::optional<JournalRead> read;
    try {
        read = co_await OffThread<JournalRead>::run(std::move(reading));
    } catch (const std::exception&) {
        // Nothing to send; the next trigger tries again.
    }
    if (life.isCancelled())
        co_return;
    --m_journalReads;
    // A resume, a detach or Vudi's reset ended this pass meanwhile.
    const bool current = pass == m_pass;
    if (current && read && read->mode != JournalRead::Mode::nothing) {
        const QJsonObject head = passHead(m_meta.chatId, generation, *read);
        // The texts of the pass before are filled again once the channel let go of them.
        QList<QByteArray> texts =
            Wire::encodedChunks(read->body, head, Wire::maxChunkBytes, Wire::protocolVersion,
                                std::exchange(m_frameTexts, {}));
        qsizetype kept = 0;
        for (const QByteArray& text : std::as_const(texts)) {
            m_host.sendEncoded(text);
            kept += text.capacity();
        }
        if (kept <= keptBufferBytes)
            m_frameTexts = std::move(texts);
    }
    // The next pass reads into the memory this one read into, unless it is a large snapshot's:
    // fresh memory costs a page fault for every page it fills, which a busy machine makes slow.
    if (read && read->body.capacity() <= keptBufferBytes)
        m_journalBuffer = std::move(read->body);
    if (current && (!read || read->mode == JournalRead::Mode::nothing))
        m_replicating = false;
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
