#pragma once

#include <QByteArrayView>
#include <QString>

struct evp_md_ctx_st;

// A running SHA-256 of the start of the agent's journal: the state after its first offset()
// bytes, so that a later pass hashes only the bytes added since. Copies are independent.
class JournalDigest
{
public:
    JournalDigest();
    JournalDigest(const JournalDigest& other);
    JournalDigest& operator=(const JournalDigest& other);
    ~JournalDigest();

    qint64 offset() const { return m_offset; }
    void add(QByteArrayView bytes);
    // The lower-case hex digest of the bytes added so far; adding may go on.
    QString hex() const;

private:
    evp_md_ctx_st* m_context;
    qint64 m_offset = 0;
};
