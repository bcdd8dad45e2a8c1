/*
 * Turns the params of a start call into a checked SessionStart, then into the record of the new
 * session and the answer to the call. Reading refuses a bad call before any folder is prepared
 * from it. The record joins the start with its PreparedFolder, and the answer is built from the
 * record alone, so it needs neither of them.
 */
#include "host/voda/SessionStart.h"

#include "host/HostError.h"
#include "host/channel/Wire.h"
#include "host/session/SessionMeta.h"

#include <QJsonDocument>

namespace {

QString direct()
{
    return QStringLiteral("direct");
}

QString worktree()
{
    return QStringLiteral("worktree");
}

HostError badRequest(const QString& message)
{
    return HostError(QStringLiteral("bad_request"), message);
}

// A text field; one of another type counts as absent.
std::optional<QString> text(const QJsonObject& params, QLatin1String key)
{
    const QJsonValue value = params.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

SessionStart SessionStart::read(const QString& chatId, const QJsonObject& params)
{
    const std::optional<QString> workspaceId = text(params, QLatin1String("workspaceId"));
    if (!Wire::validId(chatId) || !workspaceId)
        throw badRequest(QStringLiteral("Name the session and its folder."));

    SessionStart start;
    start.chatId = chatId;
    start.workspaceId = *workspaceId;
    // A missing mode, or one that is not text such as 5, becomes "direct"; any other text than the
    // two modes is refused below.
    start.mode = text(params, QLatin1String("mode")).value_or(direct());
    start.base = text(params, QLatin1String("base"));
    // A base without a mode is refused too: the mode has become "direct" by now, and only a
    // worktree takes a base.
    if ((start.mode != direct() && start.mode != worktree()) ||
        (start.base && start.mode != worktree()))
        throw badRequest(QStringLiteral("mode is direct or worktree; a base is for worktrees."));
    // The key's presence is enough to refuse, even when its value is null.
    if (params.contains(QLatin1String("helper")))
        throw badRequest(QStringLiteral("This host does not run Rurur helpers yet."));

    // Only a JSON true counts; 1 or "true" gives false without an error.
    const QJsonValue tavro = params.value(QLatin1String("tavro"));
    start.tavro = tavro.isBool() && tavro.toBool();
    // A config that is not an object is dropped, and the start goes on without one.
    const QJsonValue config = params.value(QLatin1String("config"));
    if (config.isObject())
        start.config = QJsonDocument(config.toObject()).toJson(QJsonDocument::Compact);
    return start;
}

// Joins the folder, mode, base and tavro flag, as in "w1/worktree/abc/false", or
// "w1/direct//false" without a base. The config is left out, so two starts that differ only there
// have equal targets.
QString SessionStart::target() const
{
    return workspaceId + QLatin1Char('/') + mode + QLatin1Char('/') + base.value_or(QString()) +
           QLatin1Char('/') + (tavro ? QStringLiteral("true") : QStringLiteral("false"));
}

bool SessionStart::inWorktree() const
{
    return mode == worktree();
}

SessionMeta SessionStart::meta(const PreparedFolder& folder, const QString& server,
                               const QString& deviceId, double startedAt) const
{
    SessionMeta meta;
    meta.format = SessionMeta::currentFormat;
    meta.chatId = chatId;
    meta.workspaceId = workspaceId;
    meta.cwd = folder.cwd;
    meta.cwdId = folder.cwdId;
    meta.mode = mode;
    if (folder.worktree)
        meta.worktree = SessionMeta::Worktree{folder.worktree->path, folder.worktree->branch,
                                              folder.worktree->base};
    meta.tavro = tavro;
    meta.server = server;
    meta.deviceId = deviceId;
    meta.generation = 0;
    meta.startTree = folder.startTree;
    meta.startedAt = startedAt;
    meta.replica = SessionMeta::Replica::empty();
    meta.config = config;
    return meta;
}

QJsonObject SessionStart::result(const SessionMeta& meta)
{
    QJsonObject result{
        {QStringLiteral("session"), QJsonObject{{QStringLiteral("chatId"), meta.chatId},
                                                {QStringLiteral("generation"), meta.generation},
                                                {QStringLiteral("workspaceId"), meta.workspaceId},
                                                {QStringLiteral("mode"), meta.mode},
                                                {QStringLiteral("cwd"), meta.cwd}}}};
    // The "worktree" key is absent from the answer of a direct session.
    if (meta.worktree)
        result.insert(QStringLiteral("worktree"),
                      QJsonObject{{QStringLiteral("path"), meta.worktree->path},
                                  {QStringLiteral("branch"), meta.worktree->branch},
                                  {QStringLiteral("base"), meta.worktree->base}});
    return result;
}
