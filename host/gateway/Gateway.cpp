/*
 * Lets the agents' loopback requests in and passes them on. A request that m_loopback has read
 * arrives in gate(), which looks up its bearer key in m_keys and compares the key's kind with the
 * one its path calls for. A model request then goes to m_models; an internal one goes through
 * internal(), which checks the method name and the body before m_calls takes over. A refusal is
 * answered here; otherwise the reply moves on together with the request.
 */
#include "host/gateway/Gateway.h"

#include "host/Logging.h"
#include "host/gateway/KeyHolder.h"
#include "host/gateway/LoopbackReply.h"
#include "host/gateway/ModelRelay.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

const QString modelRoute = QStringLiteral("/v1/chat/completions");
const QString internalRoute = QStringLiteral("/internal/");
constexpr qsizetype methodLimit = 128;

QJsonObject answer(const QString& code, const QString& message)
{
    return {{QStringLiteral("error"), code}, {QStringLiteral("message"), message}};
}

QString notAKey()
{
    return QStringLiteral("Not a key of this session.");
}

QJsonObject unauthorized(bool modelClient)
{
    const QString code = QStringLiteral("unauthorized");
    // The agent's model client reads errors in the nested form of its provider.
    if (modelClient)
        return {{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), notAKey()},
                                                      {QStringLiteral("type"), code},
                                                      {QStringLiteral("voda"), code}}}};
    return answer(code, notAKey());
}

// The bearer key, only when the scheme is written exactly so.
QString bearerKey(const LoopbackRequest& request)
{
    const QString authorization = request.header(QStringLiteral("authorization"));
    // "Bearer abc" gives "abc", while "bearer abc" gives an empty string.
    const QLatin1String scheme("Bearer ");
    return authorization.startsWith(scheme) ? authorization.mid(scheme.size()) : QString();
}

// The agent's text as one printable line: what is neither printable ASCII nor a space is
// percent-encoded, so the agent cannot write lines of its own into the log.
QString printable(const QString& text)
{
    // A space is not among the kept characters, so "a b" is logged as "a%20b" and the space that
    // gate() puts between method and path stays the only one.
    return QString::fromLatin1(
        QUrl::toPercentEncoding(text, QByteArrayLiteral("!#$%&'()*+,/:;=?@[]~")));
}

// The model route must match as a whole, the internal one only as a prefix: "/internal/a" is
// Internal, while "/internal" without the last slash has no kind.
std::optional<LoopbackKeys::Kind> wantedKind(const QString& path)
{
    if (path == modelRoute)
        return LoopbackKeys::Kind::Model;
    if (path.startsWith(internalRoute))
        return LoopbackKeys::Kind::Internal;
    return std::nullopt;
}

} // namespace

Gateway::Gateway(VudiLink& link, RemoteCalls& remote, Clock& clock, Loopback::Limits limits,
                 QObject* parent)
    : QObject(parent), m_calls(remote, clock), m_models(new ModelRelay(link, clock, this)),
      m_loopback(new Loopback(
          [this](LoopbackRequest request, std::shared_ptr<LoopbackReply> reply) {
              gate(std::move(request), std::move(reply));
          },
          clock, limits, this))
{}

Gateway::~Gateway()
{
    // Before the members go: no request may reach them while they are being taken down.
    delete m_loopback;
    // Left to ~QObject, this child would be deleted only after m_calls and m_keys are gone.
    delete m_models;
}

bool Gateway::allowedMethod(const QString& method)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-z][a-z0-9_-]*(/[a-z][a-z0-9_-]*)*$"));
    // The length is tested first, so an overlong name never reaches the pattern.
    return method.size() <= methodLimit && pattern.match(method).hasMatch();
}

void Gateway::gate(LoopbackRequest request, std::shared_ptr<LoopbackReply> reply)
{
    if (lcGateway().isDebugEnabled())
        reply->describe(printable(request.method) + QLatin1Char(' ') + printable(request.path));
    const std::optional<LoopbackKeys::Kind> wanted = wantedKind(request.path);
    const std::optional<LoopbackKeys::Entry> entry = m_keys.find(bearerKey(request));
    // An unknown path, an unknown key and a key of the other kind all get the same 401; the 404 of
    // internal() is seen only with an internal key.
    if (!wanted || !entry || entry->kind != *wanted) {
        reply->json(401, unauthorized(request.path == modelRoute));
        return;
    }
    const KeyHolder& holder = *entry->holder;
    if (*wanted == LoopbackKeys::Kind::Model)
        m_models->start(std::move(request), std::move(reply), holder.chatId(), holder.generation());
    else
        internal(request, holder, std::move(reply));
}

void Gateway::internal(const LoopbackRequest& request, const KeyHolder& holder,
                       std::shared_ptr<LoopbackReply> reply)
{
    // gate() has already matched the prefix: "/internal/chat/send" leaves "chat/send", and
    // "/internal/" leaves an empty name, which the pattern refuses.
    const QString method = request.path.mid(internalRoute.size());
    if (!allowedMethod(method)) {
        reply->json(404, answer(QStringLiteral("not_found"), QStringLiteral("Not found.")));
        return;
    }
    QJsonObject params;
    // An empty body means a call without parameters and is sent on as {}; a body of "[]" is valid
    // JSON but still gets the 400.
    if (!request.body.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            reply->json(400, answer(QStringLiteral("invalid_input"),
                                    QStringLiteral("The body must be a JSON object.")));
            return;
        }
        params = document.object();
    }
    m_calls.call(method, params, holder.chatId(), holder.generation(), std::move(reply));
}
