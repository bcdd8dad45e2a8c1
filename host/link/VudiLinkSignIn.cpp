/*
 * Takes the host through a device sign-in and back out of it. authorize() starts from a fresh
 * state and obtains a grant, redeem() polls with that grant until tokens arrive, and confirm()
 * stamps the state as accepted; they have to run in that order. Tokens reach m_state through
 * take() and update(), while signOut() and withdraw() revoke them at Vudi and put a fresh state in
 * their place. m_pending is set by authorize() and cleared at the end of confirm(). After a wait
 * the methods check a local copy of m_closing before they go on with the link's members.
 */
#include "host/link/VudiLink.h"

#include "client/async/Cancelled.h"
#include "client/async/Clock.h"
#include "host/HostError.h"
#include "host/link/JsonSeconds.h"
#include "host/link/TurnQueue.h"
#include "host/signing/InstallationKey.h"
#include "host/store/HomeLock.h"
#include "host/store/HostPaths.h"

#include <QScopeGuard>
#include <QSysInfo>

namespace {

QString post()
{
    return QStringLiteral("POST");
}

QString startPath()
{
    return QStringLiteral("/api/voda/device/authorize");
}

QString tokenPath()
{
    return QStringLiteral("/api/voda/device/token");
}

QString revokePath()
{
    return QStringLiteral("/api/voda/device/revoke");
}

QString renamePath()
{
    return QStringLiteral("/api/voda/device");
}

QString patch()
{
    return QStringLiteral("PATCH");
}

QJsonObject pollBody(const QString& deviceVoda)
{
    return {{QStringLiteral("grant_type"),
             QStringLiteral("urn:ietf:params:oauth:grant-type:device_voda")},
            {QStringLiteral("device_voda"), deviceVoda}};
}

QJsonObject revokeBody(const QString& refreshToken)
{
    return {{QStringLiteral("refresh_token"), refreshToken}};
}

QJsonObject renameBody(const QString& name)
{
    return {{QStringLiteral("name"), name}};
}

// The first `count` characters, never splitting a character made of two UTF-16 units.
QString firstCharacters(const QString& text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // With a count of 255 the last unit kept is at index 254. If that is a high surrogate, its
    // partner at index 255 would be cut off, so only 254 units are kept.
    return text.left(text.at(count - 1).isHighSurrogate() ? count - 1 : count);
}

HostError expiredToken()
{
    return HostError(QStringLiteral("expired_token"),
                     QStringLiteral("The sign-in code expired. Start again."));
}

HostError noTokens()
{
    return HostError(QStringLiteral("bad_response"), QStringLiteral("Vudi sent no tokens."));
}

HostState::Account accountOf(const QJsonObject& account)
{
    return {account.value(QLatin1String("id")).toString(),
            account.value(QLatin1String("email")).toString(),
            account.value(QLatin1String("name")).toString()};
}

// Whether polling goes on after this failure; the grant's interval grows as Vudi asks.
bool pollsAgain(const std::exception_ptr& failure, Grant& grant)
{
    // Rethrowing is the way to get at the type and code of a stored exception.
    try {
        std::rethrow_exception(failure);
    } catch (const HostError& error) {
        if (error.code() == QLatin1String("authorization_pending"))
            return true;
        if (error.code() == QLatin1String("slow_down")) {
            // The growth lasts, because the caller's grant is changed: an interval of 5 s is 10 s
            // for every later poll.
            grant.interval += std::chrono::seconds(5);
            return true;
        }
        // A server error is taken as passing. The wait doubles up to a minute: 5, 10, 20, 40, then
        // 60 s.
        if (error.status() >= 500) {
            grant.interval =
                std::min<std::chrono::milliseconds>(grant.interval * 2, std::chrono::seconds(60));
            return true;
        }
        return false;
    } catch (...) {
        // Whatever is not a HostError ends the polling, VudiUnreachable included, since it derives
        // from std::exception directly.
        return false;
    }
}

} // namespace

// Both limits count UTF-16 units, as QString does, not visible characters or UTF-8 bytes.
QJsonObject VudiLink::startBody(const InstallationKey& key, const QString& version,
                                const QString& hostname, const QString& os)
{
    return {
        {QStringLiteral("installationKey"), key.publicKey()},
        {QStringLiteral("hostname"), firstCharacters(hostname, 255)},
        {QStringLiteral("os"), firstCharacters(os, 128)},
        {QStringLiteral("version"), version},
        {QStringLiteral("environment"), QJsonObject{{QStringLiteral("kind"), environmentKind()}}}};
}

QCoro::Task<Grant> VudiLink::authorize(QString version)
{
    if (m_persist)
        HostPaths::lock();
    // Replaced before the request goes out, so the body below carries the key of the new state. If
    // the request fails, the earlier account and tokens are already gone from memory.
    setState(freshState());
    m_pending = true;
    const std::optional<QJsonObject> body = startBody(
        m_state.key(), version, QSysInfo::machineHostName(), QSysInfo::prettyProductName());
    const QJsonObject answer = co_await call(post(), startPath(), body);
    // The expiry is reckoned from this host's clock, the same one redeem() compares it with.
    co_return Grant::read(answer, m_clock.wallTime());
}

QCoro::Task<HostState::Account> VudiLink::redeem(Grant grant, Cancellation cancellation)
{
    const Cancellation closing = m_closing;
    // One signal that either the caller or the closing link can set, so the sleep and the request
    // need to watch only this one.
    const Cancellation stop;
    const CancelHook byCaller = cancellation.onCancel([stop] { stop.cancel(); });
    const CancelHook byClosing = closing.onCancel([stop] { stop.cancel(); });

    for (;;) {
        // Checked before the sleep, not after it: with 3 s left and an interval of 5 s one more
        // poll still goes out, and Vudi's answer decides.
        if (m_clock.wallTime() >= grant.expiresAt)
            throw expiredToken();
        co_await m_clock.sleep(std::max(grant.interval, std::chrono::milliseconds(0)), stop);

        // Both outlive the try block because a handler may not contain co_await. An answer that is
        // set while a failure is too means that Vudi replied and a later step failed.
        std::exception_ptr failure;
        std::optional<QJsonObject> answer;
        try {
            const Headers headers = signedHeaders(post(), tokenPath(), grant.deviceVoda);
            const std::optional<QJsonObject> body = pollBody(grant.deviceVoda);
            answer = co_await call(post(), tokenPath(), body, headers, stop);
            const QJsonObject device = answer->value(QLatin1String("device")).toObject();
            const HostState::Account account =
                accountOf(answer->value(QLatin1String("account")).toObject());
            const StateChange identify = [device, account](HostState& state) {
                state.deviceId = device.value(QLatin1String("id")).toString();
                state.deviceName = device.value(QLatin1String("name")).toString();
                state.account = account;
                // A new sign-in counts as unconfirmed until confirm() sets the time.
                state.confirmedAt.reset();
            };
            // Tokens come first: an answer without them throws here, before a device or account is
            // recorded.
            co_await take(*answer);
            co_await update(identify);
            co_return HostState::Account(m_state.account);
        } catch (...) {
            failure = std::current_exception();
        }
        closing.check();
        // Tokens that arrived but could not be kept must not stay valid at Vudi.
        if (answer)
            co_await withdraw(*answer);
        // A pending code, a request to slow down or a server error leads to the next round; the
        // rest reaches the caller as it was thrown.
        if (!pollsAgain(failure, grant))
            std::rethrow_exception(failure);
    }
}

// Revokes the refresh token of an answer as best it can, then resets the state whether or not Vudi
// could be reached. An answer without a refresh token has nothing to revoke and goes straight to
// the reset.
QCoro::Task<void> VudiLink::withdraw(QJsonObject answer)
{
    const Cancellation closing = m_closing;
    const QJsonValue refreshToken = answer.value(QLatin1String("refresh_token"));
    if (refreshToken.isString()) {
        try {
            const Headers headers = signedHeaders(post(), revokePath(), refreshToken.toString());
            const std::optional<QJsonObject> body = revokeBody(refreshToken.toString());
            co_await call(post(), revokePath(), body, headers);
        } catch (...) {
        }
        closing.check();
    }
    setState(freshState());
}

QCoro::Task<void> VudiLink::take(QJsonObject answer)
{
    const QJsonValue accessToken = answer.value(QLatin1String("access_token"));
    const QJsonValue refreshToken = answer.value(QLatin1String("refresh_token"));
    // Both tokens are checked before anything is stored, so a partial answer leaves the previous
    // tokens untouched.
    if (!accessToken.isString() || !refreshToken.isString())
        throw noTokens();
    const QDateTime expiresAt = m_clock.wallTime().addMSecs(
        jsonSeconds(answer.value(QLatin1String("expires_in")), std::chrono::seconds(900)).count());
    // The change owns copies of its values and sets all three fields in one update, so a token is
    // not paired with the expiry of another.
    const StateChange keep = [access = accessToken.toString(), refresh = refreshToken.toString(),
                              expiresAt](HostState& state) {
        state.accessToken = access;
        state.refreshToken = refresh;
        state.accessExpiresAt = expiresAt;
    };
    co_await update(keep);
}

QCoro::Task<void> VudiLink::confirm(std::optional<QString> name)
{
    const Cancellation closing = m_closing;
    // Vudi is asked only for a real change; a missing, empty or equal name skips the request.
    if (name && !name->isEmpty() && *name != m_state.deviceName) {
        const QString token = co_await access(std::chrono::seconds(60));
        const std::optional<QJsonObject> body = renameBody(*name);
        const Headers headers = bearer(token);
        const QJsonObject answer = co_await call(patch(), renamePath(), body, headers);
        const QJsonValue given =
            answer.value(QLatin1String("device")).toObject().value(QLatin1String("name"));
        // The name Vudi returns wins over the one asked for: if "Laptop" comes back as "Laptop 2",
        // the latter is stored.
        const QString chosen = given.isString() ? given.toString() : *name;
        const StateChange rename = [chosen](HostState& state) {
            state.deviceName = chosen;
        };
        co_await update(rename);
    }

    // The guard below holds its own reference to the queue, so the turn is given back on every way
    // out, even if the link no longer exists by then.
    const std::shared_ptr<TurnQueue> turns = m_turns;
    co_await TurnQueue::enter(turns);
    const auto leave = qScopeGuard([turns] { turns->leave(); });
    closing.check();
    // Work goes on in a copy. If saving throws, m_state stays unconfirmed and m_pending stays
    // true.
    HostState accepted = m_state;
    accepted.confirmedAt = m_clock.wallTime();
    if (m_persist) {
        // Saved before the pending entry is cleared: a failure between the two steps leaves both
        // entries, where the other order could leave neither.
        co_await HostPaths::save(m_store, accepted, false);
        closing.check();
        co_await HostPaths::clearPending(m_store);
        closing.check();
    }
    setState(std::move(accepted));
    m_pending = false;
}

// Revokes at Vudi first, while the refresh token is still known, then resets the local state even
// if that failed. The result reports the two outcomes separately; without a refresh token there is
// nothing to revoke and `revoked` stays true.
QCoro::Task<SignOutResult> VudiLink::signOut()
{
    const Cancellation closing = m_closing;
    bool revoked = true;
    const QString refreshToken = m_state.refreshToken;
    if (!refreshToken.isEmpty()) {
        try {
            const Headers headers = signedHeaders(post(), revokePath(), refreshToken);
            const std::optional<QJsonObject> body = revokeBody(refreshToken);
            co_await call(post(), revokePath(), body, headers);
        } catch (...) {
            revoked = false;
        }
        closing.check();
    }

    std::exception_ptr local;
    try {
        // freshState() runs inside the try block, so an exception from it also ends up in `local`.
        const StateChange reset = [fresh = freshState()](HostState& state) {
            state = fresh;
        };
        co_await update(reset);
    } catch (...) {
        local = std::current_exception();
    }
    // Closed meanwhile: whoever asked may be gone.
    closing.check();
    co_return SignOutResult{revoked, local};
}

QCoro::Task<void> VudiLink::dropPending(SecretStore& store, Clock& clock, TlsTrust tls,
                                        Cancellation closing)
{
    HomeLock::acquire(HostPaths::home());
    const std::optional<HostState> pending = co_await HostPaths::loadPending(store);
    closing.check();
    // Without a device id and a refresh token there is nothing to sign out, and the entry is
    // merely cleared.
    if (pending && !pending->deviceId.isEmpty() && !pending->refreshToken.isEmpty()) {
        std::unique_ptr<VudiLink> link;
        try {
            link = std::make_unique<VudiLink>(*pending, store, clock, true, tls);
        } catch (const HostError&) {
        }
        if (link) {
            link->closeWith(closing);
            // The result is dropped, so a failed revocation does not keep the entry. An exception
            // out of signOut() is not caught here, though, and leaves the entry stored.
            co_await link->signOut();
        }
    }
    try {
        co_await HostPaths::clearPending(store);
    } catch (...) {
    }
}
