#pragma once

#include "client/api/Change.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The Voda session requests of the computers screens: starting a session in a registered folder
// of a computer, and reading a session's files, changes or one file's diff.
namespace VodaSessionRequest {

// What the start form sends. Optional parts go out only when set.
struct Start
{
    QString requestId;
    QString deviceId;
    QString workspaceId;
    bool worktree = false;
    QJsonObject client;
    QString model;
    std::optional<bool> rurur;
    QString objective;
};

// "model" and "objective" only when not empty (the objective exactly as typed), "rurur" only
// when chosen.
Change start(const Start& start);

// The kinds a session's contents are read as.
enum class Contents
{
    Files,
    Changes,
    Diff
};

// "path" only when not empty; "page" only for a diff.
Change contents(const QString& session, Contents kind, const QString& path, int page = 0);

} // namespace VodaSessionRequest
