#include "tests/support/ChatCompletionStub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The finish value stays null until the choice ends. The blank line after the JSON is what ends an
// event for the reader.
QByteArray event(const QString& model, const QJsonObject& delta, const QJsonValue& finish)
{
    const QJsonObject choice{{QStringLiteral("index"), 0},
                             {QStringLiteral("delta"), delta},
                             {QStringLiteral("finish_reason"), finish}};
    const QJsonObject chunk{{QStringLiteral("id"), QStringLiteral("chatcmpl-stub")},
                            {QStringLiteral("object"), QStringLiteral("chat.completion.chunk")},
                            {QStringLiteral("created"), 1'800'000'000},
                            {QStringLiteral("model"), model},
                            {QStringLiteral("choices"), QJsonArray{choice}}};
    return "data: " + QJsonDocument(chunk).toJson(QJsonDocument::Compact) + "\n\n";
}

} // namespace

// The pieces "Hel" and "lo" give four events: two with content, one with an empty delta and
// "stop", and the closing marker. Without pieces only the last two remain.
FakeReply ChatCompletionStub::stream(const QString& model, const QStringList& pieces)
{
    FakeReply reply;
    bool first = true;
    for (const QString& piece : pieces) {
        QJsonObject delta{{QStringLiteral("content"), piece}};
        // The role is announced once, with the first piece; later deltas carry content only.
        if (first)
            delta.insert(QStringLiteral("role"), QStringLiteral("assistant"));
        first = false;
        reply.body += event(model, delta, QJsonValue::Null);
    }
    reply.body += event(model, QJsonObject(), QStringLiteral("stop"));
    reply.body += "data: [DONE]\n\n";
    reply.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    return reply;
}

FakeHandler ChatCompletionStub::handler(QByteArray key, QString model, QStringList pieces)
{
    // Captures copies, since the handler is called long after this function returned.
    return [key, model, pieces](const FakeRequest& request) {
        if (request.header("authorization") != "Bearer " + key)
            return FakeReply::error(401, QStringLiteral("Wrong key."),
                                    QStringLiteral("unauthorized"));
        return stream(model, pieces);
    };
}
