/*
 * Routes an incoming JSON frame by its `type` to the gateway, to this host or to the session its
 * chatId names, and holds the handlers of the smaller frame types. The session is looked up once,
 * before the type is known, so a branch that needs one has to deal with null. What a handler
 * accepts is kept on the session or the host; publish() follows where the controller or the last
 * error changed, and errors for the other side leave through send().
 */
#include "host/voda/VodaHost.h"

#include "host/gateway/Gateway.h"
#include "host/session/SessionMeta.h"
#include "host/store/HostPaths.h"
#include "host/voda/FrameFields.h"

#include <QJsonDocument>

void VodaHost::handle(const QJsonObject& frame)
{
    // A missing or non-string type reads as an empty string, which matches no branch, so such a
    // frame is ignored just like one of an unknown type.
    const QString type = frame.value(QLatin1String("type")).toString();
    Session* chat = session(frame);

    if (type == QLatin1String("rpc.req")) {
        request(frame);
    } else if (type == QLatin1String("rpc.res")) {
        if (frame.value(QLatin1String("id")).isString() && m_gateway)
            m_gateway->settle(frame);
    } else if (type == QLatin1String("command")) {
        command(frame);
    } else if (type == QLatin1String("answer")) {
        // Answer and stop report an unknown session back to the sender; the controller,
        // reconfigure, session.resume and replicate.ack frames below are dropped silently in that
        // case.
        if (chat)
            chat->answer(frame);
        else
            unknownSession(frame);
    } else if (type == QLatin1String("stop")) {
        if (chat)
            chat->stop(frame, QStringLiteral("vudi"));
        else
            unknownSession(frame);
    } else if (type == QLatin1String("controller")) {
        if (chat)
            applyController(*chat, frame);
    } else if (type == QLatin1String("reconfigure")) {
        if (chat)
            reconfigure(*chat, frame);
    } else if (type == QLatin1String("session.resume")) {
        if (chat)
            resume(*chat, frame);
    } else if (type == QLatin1String("replicate.ack")) {
        if (chat)
            chat->replicated(frame);
    } else if (type == QLatin1String("error")) {
        vudiError(frame);
    }
}

// The pointer is borrowed from m_sessions, which keeps the ownership; null means that chatId is
// absent, not a string or not in the map.
Session* VodaHost::session(const QJsonObject& frame) const
{
    const QJsonValue chatId = frame.value(QLatin1String("chatId"));
    if (!chatId.isString())
        return nullptr;
    const auto found = m_sessions.find(chatId.toString());
    return found == m_sessions.end() ? nullptr : found->second.get();
}

void VodaHost::unknownSession(const QJsonObject& frame)
{
    // The sender's requestKey is echoed unchanged, whatever its JSON type, so it can match the
    // error to its request; only a frame without the key gets "session".
    const QJsonValue key = frame.value(QLatin1String("requestKey"));
    send(
        {{QStringLiteral("type"), QStringLiteral("error")},
         {QStringLiteral("voda"), QStringLiteral("unknown_session")},
         {QStringLiteral("message"), QStringLiteral("This computer has no such session.")},
         {QStringLiteral("ref"), key.isUndefined() ? QJsonValue(QStringLiteral("session")) : key}});
}

void VodaHost::applyController(Session& session, const QJsonObject& frame)
{
    const qint64 incoming =
        FrameFields::integer(frame.value(QLatin1String("controllerRevision"))).value_or(0);
    // A held frame without a readable revision counts as -1 and an incoming one as 0, so the first
    // controller frame is accepted even without a revision. With 5 held, 4 is dropped, while 5 or
    // 6 replaces it.
    const std::optional<QJsonObject> held = session.controller();
    const qint64 current =
        held ? FrameFields::integer(held->value(QLatin1String("controllerRevision"))).value_or(-1)
             : -1;
    if (incoming < current)
        return;
    session.setController(frame);
    publish();
}

void VodaHost::reconfigure(Session& session, const QJsonObject& frame)
{
    const std::optional<qint64> generation =
        FrameFields::integer(frame.value(QLatin1String("generation")));
    const QJsonValue config = frame.value(QLatin1String("config"));
    // An unreadable generation is an empty optional, which differs from every number, so it is
    // dropped like a wrong one: a session at generation 3 ignores a config sent for 2.
    if (generation != session.meta().generation || !config.isObject())
        return;
    session.meta().config = QJsonDocument(config.toObject()).toJson(QJsonDocument::Compact);
    try {
        HostPaths::write(session.meta().encode(), session.dir() + QStringLiteral("/meta.json"));
    } catch (const std::exception&) {
        // The new config still holds in memory; the next save of the record carries it.
    }
}

void VodaHost::resume(Session& session, const QJsonObject& frame)
{
    const QJsonValue cursor = frame.value(QLatin1String("cursor"));
    const QJsonValue replica = frame.value(QLatin1String("replica"));
    // Both objects must be present, but a number missing inside them falls back to 0 rather than
    // rejecting the frame.
    if (!cursor.isObject() || !replica.isObject())
        return;
    const QJsonObject c = cursor.toObject();
    const QJsonObject r = replica.toObject();
    session.resume({FrameFields::integer(c.value(QLatin1String("generation"))).value_or(0),
                    FrameFields::integer(c.value(QLatin1String("seq"))).value_or(0)},
                   {FrameFields::integer(r.value(QLatin1String("generation"))).value_or(0),
                    FrameFields::integer(r.value(QLatin1String("offset"))).value_or(0),
                    r.value(QLatin1String("sha256")).toString()});
}

void VodaHost::vudiError(const QJsonObject& frame)
{
    const QString ref = frame.value(QLatin1String("ref")).toString();
    const QLatin1String prefix("replicate:");
    // A ref such as "replicate:abc" names the chat after the ten-character prefix. That session is
    // handed an acknowledgement at generation 0 and offset 0, through the same call as a real
    // replicate.ack.
    if (ref.startsWith(prefix)) {
        const auto found = m_sessions.find(ref.mid(prefix.size()));
        if (found != m_sessions.end())
            found->second->replicated({{QStringLiteral("generation"), 0},
                                       {QStringLiteral("offset"), 0},
                                       {QStringLiteral("sha256"), QString()}});
    }
    // The error is recorded whether or not the ref matched a session; one without a text message
    // clears the previous error.
    const QJsonValue message = frame.value(QLatin1String("message"));
    m_lastError = message.isString() ? std::optional<QString>(message.toString()) : std::nullopt;
    publish();
}

void VodaHost::refuse(const std::optional<QString>& ref, const QString& code,
                      const QString& message)
{
    send({{QStringLiteral("type"), QStringLiteral("error")},
          {QStringLiteral("voda"), code},
          {QStringLiteral("message"), message},
          {QStringLiteral("ref"), ref.value_or(QStringLiteral("command"))}});
}
