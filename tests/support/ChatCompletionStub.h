#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeVudi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// An OpenAI-compatible model for tests: POST chat completions answered with server-sent
// "chat.completion.chunk" events that spell out a fixed answer, then "data: [DONE]".
namespace ChatCompletionStub {

// The streamed answer: one chunk per piece of text, then a chunk that ends the choice.
FakeReply stream(const QString& model, const QStringList& pieces);

// A route handler that checks "Authorization: Bearer <key>" (401 otherwise) and answers every
// request with `stream(model, pieces)`.
FakeHandler handler(QByteArray key, QString model, QStringList pieces);

} // namespace ChatCompletionStub
