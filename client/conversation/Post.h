#pragma once

#include "client/api/Record.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a chat transcript, made from one message of the agent protocol. The constructor
// decides the identity, so the same message arriving twice (history and live, stream start and
// end, a tool call's start and result) lands on the same entry.
class Post
{
public:
    // `fallback` stands in for the identity when the message carries none.
    Post(const Record& message, const QString& fallback);

    const QString& id() const { return m_id; }

    QString role;
    QString text;
    // Each image's address, or its inline data when it has none.
    QStringList photos;
    // The arguments of every visual-block call, with the call ids beside them.
    QList<Record> visuals;
    QStringList visualCalls;
    QString tool;
    bool failed = false;

    friend bool operator==(const Post&, const Post&) = default;

    // Tool output can be whole files; the screen lays out at most this many characters of it.
    static constexpr qsizetype toolTextLimit = 12'000;

private:
    QString m_id;
};
