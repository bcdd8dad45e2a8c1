#pragma once

#include "host/voda/PreparedFolder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

struct SessionMeta;

// Vudi's call to open a session for a chat on this computer, as admitted: the folder, how the
// session works in it and the settings kept for the agent.
struct SessionStart
{
    QString chatId;
    QString workspaceId;
    // "direct" or "worktree".
    QString mode;
    // The commit a worktree starts from.
    std::optional<QString> base;
    // Done for the lead agent, so the folder's Tavro delegation is needed as well.
    bool tavro = false;
    // The "config" object as JSON bytes.
    std::optional<QByteArray> config;

    // Reads the call's chat id and params; throws HostError "bad_request" for a call the host
    // cannot take.
    static SessionStart read(const QString& chatId, const QJsonObject& params);

    // Two starts of one chat are the same start when their targets are equal.
    QString target() const;
    bool inWorktree() const;

    // The record of the new session, numbered from generation 0 with nothing replicated yet.
    SessionMeta meta(const PreparedFolder& folder, const QString& server, const QString& deviceId,
                     double startedAt) const;

    // What the call answers for a session, new or existing.
    static QJsonObject result(const SessionMeta& meta);
};
