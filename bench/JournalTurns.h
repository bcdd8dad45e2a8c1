#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// What the replication benchmarks replicate: the agent's journal as lines of 1 KiB, and the head
// of the pass that appends them.
namespace JournalTurns {

inline QByteArray lines(qsizetype kibibytes)
{
    return (QByteArray(1023, 'j') + '\n').repeated(kibibytes);
}

inline QJsonObject appendHead(qint64 offset, const QString& prefixSha256)
{
    return {{QStringLiteral("type"), QStringLiteral("replicate")},
            {QStringLiteral("chatId"), QStringLiteral("chat-1")},
            {QStringLiteral("generation"), 0},
            {QStringLiteral("mode"), QStringLiteral("append")},
            {QStringLiteral("offset"), offset},
            {QStringLiteral("prefixSha256"), prefixSha256}};
}

} // namespace JournalTurns
