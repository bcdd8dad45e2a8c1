#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The persisted record of one agent session, the session folder's "meta.json". Optional keys
// are left out when absent, never written as null.
struct SessionMeta
{
    // How much of the agent's journal Vudi holds: the first `offset` bytes of "session.jsonl",
    // whose SHA-256 is `sha256`, for agent generation `generation`.
    struct Replica
    {
        qint64 generation = 0;
        qint64 offset = 0;
        QString sha256;

        // Generation 0, nothing held: the digest of empty input.
        static Replica empty();
        bool operator==(const Replica&) const = default;
    };

    // The Git worktree made for a session in "worktree" mode.
    struct Worktree
    {
        QString path;
        QString branch;
        QString base;

        bool operator==(const Worktree&) const = default;
    };

    // One prompt command Vudi sent and what became of it.
    struct Command
    {
        QString id;
        bool givenToPi = false;
        bool marker = false;
        // "delivered", "failed" or "stopped"; absent while pending.
        std::optional<QString> outcome;
        // The agent generation that took the prompt.
        std::optional<qint64> generation;
        // The failure code of an outcome that is a failure.
        std::optional<QString> voda;

        bool operator==(const Command&) const = default;
    };

    // Records of a newer format are not read by this version.
    static constexpr qint64 currentFormat = 1;

    std::optional<qint64> format;
    QString chatId;
    QString workspaceId;
    QString cwd;
    std::optional<QString> cwdId;
    // "direct" or "worktree".
    QString mode;
    std::optional<Worktree> worktree;
    bool tavro = false;
    QString server;
    QString deviceId;
    qint64 generation = 0;
    std::optional<QString> startTree;
    // Seconds since 2001-01-01 00:00:00 UTC, with fraction, kept as read so that a record
    // written back holds the same number.
    double startedAt = 0;
    Replica replica = Replica::empty();
    // The settings object from Vudi as JSON bytes; stored base64-encoded.
    std::optional<QByteArray> config;
    // Oldest first.
    QList<Command> commands;

    // Conversions of `startedAt`; a number beyond any QDateTime gives an invalid one.
    static double secondsSince2001(const QDateTime& time);
    static QDateTime dateSince2001(double seconds);

    // Compact JSON with every present key.
    QByteArray encode() const;
    // Nothing when the bytes are not a JSON object, a required key is missing, a value has
    // another type, an integer is not whole, "startedAt" is beyond any date or "config" is not
    // valid base64. Unknown keys are ignored.
    static std::optional<SessionMeta> decode(const QByteArray& json);

    bool operator==(const SessionMeta&) const = default;
};
