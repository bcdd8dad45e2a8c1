#pragma once

#include "client/api/Change.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// The requests on the chat list and on one chat: read, create, change, delete, search, an
// action and a prompt. A chat id enters a path only as one segment; any other id is refused
// with "This item has no valid identifier.".
namespace ChatRequest {

// A page of the transcript, older than `before` when given.
Change page(const QString& chat, const std::optional<QString>& before);
// The chat with only its newest entry: enough to learn that it exists and how it stands.
Change latest(const QString& chat);
// The worker agents the chat handed tasks to.
Change agents(const QString& chat);
Change create(const QJsonObject& body);
Change modify(const QString& chat, const QJsonObject& fields);
Change remove(const QString& chat);
// Only the first 160 characters of the query are sent.
Change search(const QString& query);
// `path` is below the chat ("abort", "questions/<id>/take"); each of its parts stays one
// segment, so that no part of it can reach another endpoint.
Change action(const QString& chat, const QString& path, const QJsonObject& body);
Change prompt(const QString& chat, const QJsonObject& body);

// The action path that takes over an agent question.
QString takeQuestion(const QString& question);

} // namespace ChatRequest
