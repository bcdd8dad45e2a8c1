#pragma once

#include <QByteArrayView>
#include <QString>

struct evp_md_ctx_st;

// A running SHA-256 of the start of the agent's journal, given a piece at a time: a large
// journal is never held whole for its digest alone.
class JournalDigest
{
public:
    JournalDigest();
    JournalDigest(const JournalDigest&) = delete;
    JournalDigest& operator=(const JournalDigest&) = delete;
    ~JournalDigest();

    qint64 offset() const { return m_offset; }
    void add(QByteArrayView bytes);
    // The lower-case hex digest of the bytes added so far; adding may go on.
    QString hex() const;

private:
    evp_md_ctx_st* m_context;
    qint64 m_offset = 0;
};
