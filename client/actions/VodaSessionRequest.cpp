/*
 * Builds the POST that starts a Voda session and the GETs that read its contents, as Change values
 * that are not sent here.
 */
#include "client/actions/VodaSessionRequest.h"

#include "client/api/PathSegment.h"

namespace VodaSessionRequest {

Change start(const Start& start)
{
    QJsonObject body{
        {QStringLiteral("requestId"), start.requestId},
        {QStringLiteral("deviceId"), start.deviceId},
        {QStringLiteral("workspaceId"), start.workspaceId},
        {QStringLiteral("mode"),
         start.worktree ? QStringLiteral("worktree") : QStringLiteral("direct")},
        {QStringLiteral("client"), start.client},
    };
    if (!start.model.isEmpty())
        body.insert(QStringLiteral("model"), start.model);
    // Tests whether a choice was made, not its value: a chosen false is still sent, and only an
    // unset optional leaves the key out.
    if (start.rurur)
        body.insert(QStringLiteral("rurur"), *start.rurur);
    if (!start.objective.isEmpty())
        body.insert(QStringLiteral("objective"), start.objective);
    return Change::post(QStringLiteral("/api/voda/sessions"), body);
}

Change contents(const QString& session, Contents kind, const QString& path, int page)
{
    QueryItems query;
    if (!path.isEmpty())
        query.insert(QStringLiteral("path"), path);
    QString last;
    switch (kind) {
    case Contents::Files:
        last = QStringLiteral("files");
        break;
    case Contents::Changes:
        last = QStringLiteral("changes");
        break;
    case Contents::Diff:
        last = QStringLiteral("diff");
        // The page goes out even when it is 0, the default; Files and Changes ignore the argument.
        query.insert(QStringLiteral("page"), QString::number(page));
        break;
    }
    // With Diff, path "a.txt" and page 2, the request path ends in "/diff" and the query holds
    // path=a.txt and page=2.
    return Change::get(QStringLiteral("/api/voda/sessions/") + pathSegment(session) +
                           QLatin1Char('/') + last,
                       query);
}

} // namespace VodaSessionRequest
