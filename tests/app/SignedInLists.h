#pragma once

#include "tests/support/FakeVudi.h"

#include <QJsonArray>
#include <QJsonObject>

// The lists a signed-in window loads as it becomes active, holding `chats` and nothing else.
inline void serveSignedInLists(FakeVudi& server, const QJsonArray& chats = {})
{
    server.on("GET", u"/api/chats",
              FakeReply::json(200, QJsonObject{{QStringLiteral("chats"), chats}}));
    server.on("GET", u"/api/projects",
              FakeReply::json(200, QJsonObject{{QStringLiteral("projects"), QJsonArray()}}));
    server.on("GET", u"/api/models",
              FakeReply::json(200, QJsonObject{{QStringLiteral("models"), QJsonArray()}}));
    server.on("GET", u"/api/voda/status",
              FakeReply::json(200, QJsonObject{{QStringLiteral("enabled"), false}}));
}
