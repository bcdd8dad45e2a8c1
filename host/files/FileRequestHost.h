#pragma once

#include "host/HostError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// What a file request needs of the host object, called on the host's thread.
struct FileRequestHost
{
    // Reconciles the folders and their grants with Vudi.
    std::function<QCoro::Task<void>()> sync;
    // The grant check of the session's folder: nothing when the work may go on, else the refusal.
    std::function<std::optional<HostError>()> allowed;
    // The chat's session is still the very one the request started with.
    std::function<bool()> sameSession;
    // Sends the payload to Vudi as chunk frames of the given type, in order.
    std::function<void(const QString& type, const QByteArray& payload)> send;
};
