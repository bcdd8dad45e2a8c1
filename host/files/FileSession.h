#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// What a file request copies from its session when it arrives.
struct FileSession
{
    QString chatId;
    // The working folder, canonical when the session started.
    QString cwd;
    // The working folder's identity at the start; without it the folder never verifies.
    std::optional<QString> cwdId;
    // The Git tree of the working folder at the start, when there is a baseline.
    std::optional<QString> startTree;
    QDateTime startedAt;
    // The agent was in a turn when the request arrived.
    bool held = false;
};
