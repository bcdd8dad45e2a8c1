/*
 * Builds the requests on the chat list and on single chats with functions that keep no state
 * between calls. Those for one chat start from chatPath() and add a suffix, a query or a body.
 * Bodies are handed on as given, except that search() makes its own.
 */
#include "client/actions/ChatRequest.h"

#include "client/api/PathSegment.h"
#include "client/text/TextRules.h"

namespace ChatRequest {

namespace {

constexpr qsizetype longestQuery = 160;

const QString chatsPath = QStringLiteral("/api/chats");

QString chatPath(const QString& chat)
{
    return chatsPath + QLatin1Char('/') + pathSegment(chat);
}

} // namespace

Change page(const QString& chat, const std::optional<QString>& before)
{
    QueryItems query{{QStringLiteral("limit"), QStringLiteral("80")}};
    if (before)
        query.insert(QStringLiteral("before"), *before);
    return Change::get(chatPath(chat), query);
}

Change latest(const QString& chat)
{
    return Change::get(chatPath(chat), {{QStringLiteral("limit"), QStringLiteral("1")}});
}

Change agents(const QString& chat)
{
    return Change::get(chatPath(chat) + QStringLiteral("/agents"));
}

Change create(const QJsonObject& body)
{
    return Change::post(chatsPath, body);
}

Change modify(const QString& chat, const QJsonObject& fields)
{
    return Change::patch(chatPath(chat), fields);
}

Change remove(const QString& chat)
{
    return Change::remove(chatPath(chat));
}

Change search(const QString& query)
{
    // A query over the limit is shortened and still sent, not refused.
    return Change::post(
        chatsPath + QStringLiteral("/search"),
        QJsonObject{{QStringLiteral("query"), TextRules::graphemePrefix(query, longestQuery)}});
}

Change action(const QString& chat, const QString& path, const QJsonObject& body)
{
    QString joined = chatPath(chat);
    // "questions/7/take" gives three parts. split() keeps empty parts, so a doubled slash hands an
    // empty string to pathSegment().
    for (const QString& segment : path.split(QLatin1Char('/')))
        joined += QLatin1Char('/') + pathSegment(segment);
    return Change::post(joined, body);
}

Change prompt(const QString& chat, const QJsonObject& body)
{
    return Change::post(chatPath(chat) + QStringLiteral("/prompt"), body);
}

QString takeQuestion(const QString& question)
{
    // The id passes through pathSegment() before joining, because action() splits at slashes and
    // could not tell one inside the id from a separator.
    return QStringLiteral("questions/") + pathSegment(question) + QStringLiteral("/take");
}

} // namespace ChatRequest
