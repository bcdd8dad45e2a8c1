/*
 * Carries JSON requests to one server and keeps the sign-in state they are signed with. call()
 * builds a request and send() runs it until it is answered, cancelled, closed or out of time; a
 * readable Date header then sets the skew that signedHeaders() adds to the local time. State
 * changes go through write(), where a turn queue keeps a change and its save together. Both
 * write() and send() copy m_closing before waiting, because the link may be destroyed meanwhile,
 * and check the copy before going on.
 */
#include "host/link/VudiLink.h"

#include "client/api/RequestLog.h"
#include "client/api/TransportError.h"
#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "client/async/DeleteLater.h"
#include "client/async/TaskSlot.h"
#include "host/HostError.h"
#include "host/Logging.h"
#include "host/link/HttpDate.h"
#include "host/link/ServerAddress.h"
#include "host/link/TurnQueue.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HostPaths.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <qcoronetworkreply.h>

namespace {

// Every call waits at most this long for its whole answer.
constexpr std::chrono::milliseconds callTimeout{30'000};

QString deadlineName()
{
    return QStringLiteral("the deadline of a request to Vudi");
}

QString timedOut()
{
    return QStringLiteral("Vudi did not answer in time.");
}

QString get()
{
    return QStringLiteral("GET");
}

// Any path of Vudi's tells its time; the channel's needs no credential and answers briefly.
QString clockPath()
{
    return QStringLiteral("/api/voda/connect");
}

// A body that is not JSON, or is an array, gives an empty object, so callers meet missing fields
// and not a parse error.
QJsonObject objectOf(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    return document.isObject() ? document.object() : QJsonObject();
}

// Code and sentence fall back separately: a 502 with an HTML body becomes "http_502" and "Vudi
// answered 502.", while a body with only "error" keeps its code and gets the made sentence.
HostError answerError(int status, const QJsonObject& answer)
{
    const QJsonValue code = answer.value(QLatin1String("error"));
    const QJsonValue message = answer.value(QLatin1String("message"));
    return HostError(code.isString() ? code.toString() : QStringLiteral("http_%1").arg(status),
                     message.isString() ? message.toString()
                                        : QStringLiteral("Vudi answered %1.").arg(status),
                     status);
}

// Aborts the reply when the call's time is up, unless the call ends first and cancels it.
QCoro::Task<void> expire(Clock& clock, Cancellation deadline, QPointer<QNetworkReply> reply,
                         std::shared_ptr<bool> expired)
{
    co_await clock.sleep(callTimeout, deadline);
    *expired = true;
    // abort() emits finished() before it returns, so the flag must already be set when send()
    // resumes and reads it.
    if (reply)
        reply->abort();
}

} // namespace

// The members' declaration order matters: m_origin reads `state` before m_state takes it over, and
// m_pending then reads m_state, not the moved-from parameter.
VudiLink::VudiLink(HostState state, SecretStore& store, Clock& clock, bool persist, TlsTrust tls,
                   QObject* parent)
    : QObject(parent), m_origin(serverAddress(state.server)), m_state(std::move(state)),
      m_store(store), m_clock(clock), m_persist(persist),
      m_pending(!m_state.confirmedAt.has_value()), m_tls(std::move(tls)),
      m_turns(std::make_shared<TurnQueue>())
{}

VudiLink::~VudiLink()
{
    // Requests and sleeps end here, while the members still exist; waits on the secret store
    // end later and then find the link gone.
    m_closing.cancel();
    // A link closed by its owner may go while a reply is still inside its own abort.
    if (m_network) {
        // Without a parent the manager is not deleted along with the link's children; it goes
        // later, from the event loop, once such an abort has unwound.
        m_network->setParent(nullptr);
        m_network->deleteLater();
    }
}

void VudiLink::closeWith(const Cancellation& owner)
{
    // The hook holds a copy of the cancellation and not the link, so firing it never reaches
    // through `this`.
    m_owner.emplace(owner.onCancel([closing = m_closing] { closing.cancel(); }));
}

QString VudiLink::environmentKind()
{
    const QString kind = qEnvironmentVariable("VELQUARIN_HOST_KIND");
    if (kind == QLatin1String("macos") || kind == QLatin1String("linux"))
        return kind;
    return QStringLiteral("linux");
}

HostState VudiLink::state() const
{
    const QMutexLocker locker(&m_stateLock);
    return m_state;
}

void VudiLink::setState(HostState state)
{
    const QMutexLocker locker(&m_stateLock);
    m_state = std::move(state);
}

HostState VudiLink::freshState() const
{
    // Vudi's clock is the same whoever signs in.
    HostState fresh(m_state.server, InstallationKey());
    fresh.skew = m_state.skew;
    return fresh;
}

QCoro::Task<void> VudiLink::update(StateChange change)
{
    co_await write(std::move(change), true);
}

QCoro::Task<void> VudiLink::commit(StateChange change)
{
    co_await write(std::move(change), false);
}

// When saving, `keepOnFailure` decides when the change becomes visible: before the save for
// update(), only after its success for commit(). Without persistence both apply it at once.
QCoro::Task<void> VudiLink::write(StateChange change, bool keepOnFailure)
{
    // Saves on the secret store take turns, so a change made meanwhile is neither overwritten
    // in memory nor on disk by an older copy.
    const Cancellation closing = m_closing;
    const std::shared_ptr<TurnQueue> turns = m_turns;
    co_await TurnQueue::enter(turns);
    // Made only once the turn is held, and gives it back on every exit, exceptions included;
    // otherwise later changes would wait forever. It owns the queue because the link may be gone
    // by then.
    const auto leave = qScopeGuard([turns] { turns->leave(); });
    // The link may have gone while this waited for its turn, so no member is touched before this
    // check.
    closing.check();

    // Copied after the wait, so that it includes what earlier turns changed. If `change` throws,
    // m_state is untouched.
    HostState next = m_state;
    change(next);
    if (!m_persist || keepOnFailure)
        setState(next);
    if (!m_persist)
        co_return;
    co_await HostPaths::save(m_store, next, m_pending);
    closing.check();
    setState(std::move(next));
}

QUrl VudiLink::url(const QString& path, bool socket) const
{
    QUrl url = m_origin;
    // Decoded mode takes the path literally: a percent sign is data, so "/a%20b" goes out as
    // "/a%2520b". Pass paths unescaped.
    url.setPath(path, QUrl::DecodedMode);
    if (socket)
        url.setScheme(m_origin.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                                  : QStringLiteral("ws"));
    return url;
}

VudiLink::Headers VudiLink::signedHeaders(const QString& method, const QString& path,
                                          const QString& bind) const
{
    const QDateTime now = m_clock.wallTime().addMSecs(m_state.skew.count());
    return m_state.key().headers(method, path, bind, now);
}

QCoro::Task<QJsonObject> VudiLink::call(QString method, QString path,
                                        std::optional<QJsonObject> body, Headers headers,
                                        Cancellation cancellation)
{
    QNetworkRequest request(url(path));
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request.setRawHeader(header.key(), header.value());
    QByteArray payload;
    if (body) {
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
        // After the caller's headers, so this one wins.
        request.setRawHeader(QByteArray("Content-Type"), QByteArray("application/json"));
    }

    const Reply reply =
        co_await send(std::move(request), method.toUtf8(), std::move(payload), cancellation);

    // Done before the status is judged, so a refusal corrects the clock too, which readClock()
    // relies on. An unreadable date leaves the last skew in place.
    if (const std::optional<QDateTime> date = readHttpDate(reply.date)) {
        // Kept with the state, so the next save takes it along.
        const QMutexLocker locker(&m_stateLock);
        // Positive when Vudi is ahead: 10:00:00 here and a Date of 10:00:05 give 5,000 ms, which
        // signedHeaders() adds back.
        m_state.skew = std::chrono::milliseconds(m_clock.wallTime().msecsTo(*date));
    }
    const QJsonObject answer = objectOf(reply.body);
    if (reply.status >= 200 && reply.status <= 299)
        co_return answer;
    // Redirects end here as well: a 302 is not followed and becomes "http_302" unless its body
    // names a code.
    throw answerError(reply.status, answer);
}

QCoro::Task<void> VudiLink::readClock()
{
    try {
        co_await call(get(), clockPath());
    } catch (const HostError&) {
        // A refusal still carried the time.
    } catch (const TransportError&) {
    }
}

HostError VudiLink::refusal(int status, const QByteArray& body)
{
    return answerError(status, objectOf(body));
}

QCoro::Task<VudiLink::Reply> VudiLink::send(QNetworkRequest request, QByteArray method,
                                            QByteArray body, Cancellation cancellation)
{
    const Cancellation closing = m_closing;
    closing.check();
    cancellation.check();

    request.setSslConfiguration(tls());
    // A redirect comes back as the answer itself, and no stored cookie or cached login is added to
    // the request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    RequestLog log(lcLink(), method, request.url());
    LaterPtr<QNetworkReply> reply(network()->sendCustomRequest(request, method, body));
    // The detached expiry task can still hold this after the reply is deleted; it then reads null
    // and does nothing.
    const QPointer<QNetworkReply> watched(reply.get());
    const auto abort = [watched] {
        if (watched)
            watched->abort();
    };
    // Either hook aborts the reply, which finishes it and so ends the wait below.
    const CancelHook onClose = closing.onCancel(abort);
    const CancelHook onCancel = cancellation.onCancel(abort);
    const Cancellation deadline;
    // Shared with the expiry task, which may outlive this call's frame.
    const auto expired = std::make_shared<bool>(false);
    runDetached(expire(m_clock, deadline, watched, expired), deadlineName());

    co_await reply.get();
    // Ends the expiry task's sleep; otherwise it would linger for the rest of the 30 s after every
    // answer.
    deadline.cancel();

    // Every abort leaves the same error on the reply, so the causes are told apart before that
    // error is read, cancellation ahead of the deadline.
    if (closing.isCancelled() || cancellation.isCancelled()) {
        log.cancelled();
        throw Cancelled();
    }
    if (*expired) {
        log.timedOut();
        throw TransportError(timedOut(), QNetworkReply::TimeoutError);
    }
    // Errors below the proxy range are the connection's own: no whole answer came.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 404 also sets an error, 203, but that lies above the range and counts as an answer. A
    // connection cut in mid-body has a status, yet its error, 2, makes it a failure.
    if (!status.isValid() ||
        (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError)) {
        log.failed(error);
        throw TransportError(reply->errorString(), error);
    }

    Reply answer;
    answer.status = status.toInt();
    log.answered(answer.status);
    answer.body = reply->readAll();
    answer.date = reply->rawHeader(QByteArray("Date"));
    co_return answer;
}

QNetworkAccessManager* VudiLink::network()
{
    // Made on first use, so that it belongs to the thread the link works on.
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // The manager gets the same policy as each request, and with neither jar nor cache it has
        // nowhere to keep cookies or answers.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_network->setCookieJar(nullptr);
        m_network->setCache(nullptr);
    }
    return m_network;
}
