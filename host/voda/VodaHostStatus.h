#pragma once

#include "host/store/HostState.h"

#include <QList>
#include <QString>
#include <optional>

// One session as the host's status shows it.
struct VodaHostSessionStatus
{
    // The chat id.
    QString id;
    // The name of the session's registered folder, or "Removed folder".
    QString folder;
    bool running = false;
    bool ready = false;
    int questions = 0;
    qint64 generation = 0;
    bool busy = false;
    // The kind of the controlling client.
    std::optional<QString> controller;
    std::optional<QString> lastError;

    bool operator==(const VodaHostSessionStatus&) const = default;
};

// One registered folder as the host holds it, with why it is not in step with Vudi.
struct VodaHostFolderStatus
{
    HostState::Folder folder;
    std::optional<QString> syncError;

    bool operator==(const VodaHostFolderStatus&) const = default;
};

// What the host shows the application; a default value is the status of no host at all.
struct VodaHostStatus
{
    QString connection = QStringLiteral("Not connected");
    bool online = false;
    // Newest start first.
    QList<VodaHostSessionStatus> sessions;
    // In the host's folder order.
    QList<VodaHostFolderStatus> folders;
    std::optional<QString> lastError;

    bool operator==(const VodaHostStatus&) const = default;
};
