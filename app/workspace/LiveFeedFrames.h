#pragma once

#include "client/api/Record.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The frames the client sends on the live feed: JSON objects whose values are all texts.
struct LiveFeedFrames
{
    static QJsonObject subscribe(const QString& chat);
    static QJsonObject ping();
    // The first frame of a connection: the subscription to the followed chat, else a ping.
    static QJsonObject first(const std::optional<QString>& chat);
    // The answer to "voda.watch.ready": the watched device; else, when the open chat (found in
    // `chats` by `selected`) is a Voda session, that session; else the overview.
    static QJsonObject watch(const std::optional<QString>& device,
                             const std::optional<QString>& chat, const QList<Record>& chats,
                             const std::optional<QString>& selected);
};
