/*
 * Answers the remote calls and commands that arrive from Vudi. A call is matched by its method: a
 * session start or a file read goes on asynchronously and is answered later through the succeed
 * and fail callbacks, while anything else fails at once. A command is checked step by step and
 * then reaches its session, either directly or after its payload has been put together from
 * chunks. Work that outlasts the frame holds the host by QPointer and tests it before each use.
 */
#include "host/voda/VodaHost.h"

#include "client/async/TaskSlot.h"
#include "host/channel/Wire.h"
#include "host/files/FileRequest.h"
#include "host/session/SessionMeta.h"
#include "host/voda/folders/RegisteredFolders.h"

#include <QPointer>

namespace {

// The longest error message sent back, in UTF-16 units; the rest is cut off.
constexpr qsizetype maxMessage = 2000;

QString rpcRes()
{
    return QStringLiteral("rpc.res");
}

// Answers the call on the host's thread, once, if the host is still there.
QCoro::Task<void> answerFiles(QPointer<VodaHost> host, QString method, QJsonObject params,
                              FileSession session, FileRequestHost requestHost,
                              std::function<void(QJsonObject)> succeed,
                              std::function<void(HostError)> fail)
{
    // Read without a test because files() passes a living host and a QCoro task runs at once up to
    // its first wait. After that wait the host is tested before each answer.
    Clock& clock = host->clock();
    std::optional<HostError> error;
    try {
        const QJsonObject result = co_await FileRequest::run(
            std::move(method), std::move(params), std::move(session), requestHost, clock);
        if (host)
            succeed(result);
        co_return;
    } catch (const HostError& failure) {
        error = failure;
    }
    if (host)
        fail(*error);
}

QCoro::Task<void> syncRegistered(QPointer<VodaHost> host)
{
    // If the host has gone, the task ends with nothing done.
    if (host)
        co_await host->registered().sync();
}

} // namespace

void VodaHost::request(const QJsonObject& frame)
{
    const QJsonValue idValue = frame.value(QLatin1String("id"));
    const QJsonValue methodValue = frame.value(QLatin1String("method"));
    // Without an id there is nothing to address an answer to, so such a frame is dropped without
    // one.
    if (!idValue.isString() || !methodValue.isString())
        return;
    const QString id = idValue.toString();
    const QString method = methodValue.toString();
    const QJsonValue paramsValue = frame.value(QLatin1String("params"));
    // Params of another type become an empty object, so a required field then counts as missing
    // and the call still gets an answer.
    const QJsonObject params = paramsValue.isObject() ? paramsValue.toObject() : QJsonObject();

    // The callbacks may run long after this method returns. A plain pointer could dangle by then;
    // this one turns null.
    QPointer<VodaHost> self(this);
    auto succeed = [self, id](QJsonObject result) {
        if (self)
            self->m_channel->send({{QStringLiteral("type"), rpcRes()},
                                   {QStringLiteral("id"), id},
                                   {QStringLiteral("ok"), true},
                                   {QStringLiteral("result"), result}},
                                  false);
    };
    auto fail = [self, id](HostError error) {
        if (self)
            self->m_channel->send(
                {{QStringLiteral("type"), rpcRes()},
                 {QStringLiteral("id"), id},
                 {QStringLiteral("ok"), false},
                 {QStringLiteral("error"),
                  QJsonObject{{QStringLiteral("voda"), error.code()},
                              {QStringLiteral("message"), error.message().left(maxMessage)}}}},
                false);
    };

    if (method == QLatin1String("session/start")) {
        const QJsonValue chatId = frame.value(QLatin1String("chatId"));
        startSession(chatId.isString() ? chatId.toString() : QString(), params,
                     [succeed, fail](const StartOutcome& outcome) {
                         if (const auto* result = std::get_if<QJsonObject>(&outcome))
                             succeed(*result);
                         else
                             fail(std::get<HostError>(outcome));
                     });
        return;
    }
    if (method == QLatin1String("files/get") || method == QLatin1String("files/diff") ||
        method == QLatin1String("files/changes")) {
        const auto found = m_sessions.find(frame.value(QLatin1String("chatId")).toString());
        // toString() gives an empty string for a value that is not text, so the type is tested as
        // well and such a call cannot match a session by accident.
        if (found == m_sessions.end() || !frame.value(QLatin1String("chatId")).isString()) {
            fail(HostError(QStringLiteral("not_found"),
                           QStringLiteral("This computer has no such session.")));
            return;
        }
        files(method, id, found->second, params, succeed, fail);
        return;
    }
    fail(HostError(QStringLiteral("unknown_method"),
                   QStringLiteral("This host does not answer ") + method + QLatin1Char('.')));
}

// Gives the file request its own copy of the session's facts, so the read does not depend on the
// session staying open. What may change meanwhile, such as the grant or the session itself, is
// asked for again through the callbacks of FileRequestHost.
void VodaHost::files(const QString& method, const QString& id, std::shared_ptr<Session> session,
                     const QJsonObject& params, std::function<void(QJsonObject)> succeed,
                     std::function<void(HostError)> fail)
{
    const SessionMeta& meta = session->meta();
    FileSession copy;
    copy.chatId = meta.chatId;
    copy.cwd = meta.cwd;
    copy.cwdId = meta.cwdId;
    copy.startTree = meta.startTree;
    copy.startedAt = SessionMeta::dateSince2001(meta.startedAt);
    // Whether the session was running when the call came in; it is not updated during the read.
    copy.held = session->running();

    QPointer<VodaHost> self(this);
    const QString chatId = meta.chatId;
    const QString folderId = meta.workspaceId;
    // Weak, so that a long read does not keep a closed session alive.
    const std::weak_ptr<Session> started = session;
    FileRequestHost host;
    host.sync = [self] {
        return syncRegistered(self);
    };
    // Looks the grant up at each call, so one withdrawn during the read is noticed. Reading files
    // does not ask for the Tavro delegation, hence the false.
    host.allowed = [self, folderId]() -> std::optional<HostError> {
        if (!self)
            return HostError(QStringLiteral("device_offline"),
                             QStringLiteral("This computer stopped hosting Voda work."));
        return self->allowed(folderId, false);
    };
    // Compares the object and not just the chat id. If the chat's session was closed and another
    // opened under the same id, the map holds a different object and this gives false. A session
    // already destroyed fails at lock().
    host.sameSession = [self, chatId, started] {
        if (!self)
            return false;
        const auto found = self->m_sessions.find(chatId);
        const std::shared_ptr<Session> still = started.lock();
        return still && found != self->m_sessions.end() && found->second == still;
    };
    // Splits the payload into frames of limited size. Each is built from the same head, so the
    // type and the call's id go with it.
    host.send = [self, id](const QString& type, const QByteArray& payload) {
        if (!self)
            return;
        const QJsonObject head{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}};
        for (const QJsonObject& chunk : Wire::chunks(payload, head, Wire::maxChunkBytes))
            self->m_channel->send(chunk, false);
    };
    runDetached(answerFiles(self, method, params, std::move(copy), std::move(host),
                            std::move(succeed), std::move(fail)),
                method);
}

// The checks run in a fixed order: the id first, since later refusals name it, then the kind, then
// the session. Only a command that passes them all reaches the chunk store.
void VodaHost::command(const QJsonObject& frame)
{
    const QJsonValue chatValue = frame.value(QLatin1String("chatId"));
    const QJsonValue commandValue = frame.value(QLatin1String("commandId"));
    if (!chatValue.isString() || !commandValue.isString())
        return;
    const QString chatId = chatValue.toString();
    const QString commandId = commandValue.toString();
    if (!Wire::validId(commandId)) {
        // A malformed id is not repeated in the refusal, so this one goes out without a reference.
        refuse(std::nullopt, QStringLiteral("bad_frame"),
               QStringLiteral("The command id is malformed."));
        return;
    }
    if (frame.value(QLatin1String("kind")).toString() != QLatin1String("prompt") ||
        !frame.value(QLatin1String("kind")).isString()) {
        refuse(commandId, QStringLiteral("unsupported"),
               QStringLiteral("This host takes prompts only."));
        return;
    }
    const auto found = m_sessions.find(chatId);
    if (found == m_sessions.end()) {
        refuse(commandId, QStringLiteral("unknown_session"),
               QStringLiteral("This computer has no such session."));
        return;
    }
    // The session may go away while it handles the command.
    const std::shared_ptr<Session> session = found->second;
    // A payload that is an object is the whole command; any other frame is taken as one chunk of
    // it.
    const QJsonValue payload = frame.value(QLatin1String("payload"));
    if (payload.isObject()) {
        session->command(frame, payload.toObject());
        return;
    }
    // Chunks are kept under the chat and command id until the payload is whole, and stateChanged()
    // drops them when the channel leaves online. An outcome that is neither refused nor whole
    // leads to no action on this frame.
    const CommandChunks::Outcome outcome = m_commandChunks.take(frame, chatId, commandId);
    if (const auto* refused = std::get_if<CommandChunks::Refused>(&outcome))
        refuse(commandId, QStringLiteral("bad_frame"), refused->message);
    else if (const auto* whole = std::get_if<CommandChunks::Whole>(&outcome))
        session->command(frame, whole->payload);
}
