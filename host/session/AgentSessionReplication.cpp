#include "host/session/AgentSession.h"

#include "client/api/JsonInteger.h"
#include "host/channel/Wire.h"
#include "host/session/SessionHost.h"

#include <QFile>
#include <openssl/evp.h>
#include <stdexcept>

namespace {

// The journal's prefix is hashed on every pass; OpenSSL's digest is several times faster than
// the portable one on large files.
QString digest(QByteArrayView bytes)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), out, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(size)).toHex());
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
    m_replicating = false;
    for (const Entry& entry : m_journal)
        if ((entry.generation == cursor.generation && entry.seq > cursor.seq) ||
            entry.generation > cursor.generation)
            relay(entry.generation, entry.seq, entry.event);
    replicate();
}

void AgentSession::detach()
{
    m_cursor.reset();
    m_replicating = false;
}

void AgentSession::replicate()
{
    if (!m_cursor || m_replicating || !m_host.replicates())
        return;
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    const qsizetype end = bytes.lastIndexOf('\n') + 1;
    if (end == 0)
        return;
    const SessionMeta::Replica& replica = m_meta.replica;
    const qint64 generation = std::max(replica.generation, m_meta.generation);
    QJsonObject head{
        {QStringLiteral("type"), QStringLiteral("replicate")},
        {QStringLiteral("chatId"), m_meta.chatId},
        {QStringLiteral("generation"), generation},
    };
    QByteArray body;
    // An offset outside the file can never be a prefix Vudi holds.
    const bool append = replica.generation >= m_meta.generation && replica.offset >= 0 &&
                        end >= replica.offset &&
                        digest(QByteArrayView(bytes).first(replica.offset)) == replica.sha256;
    if (append) {
        if (end == replica.offset)
            return;
        head.insert(QStringLiteral("mode"), QStringLiteral("append"));
        head.insert(QStringLiteral("offset"), replica.offset);
        head.insert(QStringLiteral("prefixSha256"), replica.sha256);
        body = bytes.mid(replica.offset, end - replica.offset);
    } else {
        body = bytes.left(end);
        head.insert(QStringLiteral("mode"), QStringLiteral("snapshot"));
        head.insert(QStringLiteral("offset"), qint64(end));
        head.insert(QStringLiteral("prefixSha256"), digest(body));
    }
    m_replicating = true;
    for (const QJsonObject& frame : Wire::chunks(body, head, Wire::maxChunkBytes))
        m_host.send(frame);
}

void AgentSession::replicated(QJsonObject ack)
{
    m_replicating = false;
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
