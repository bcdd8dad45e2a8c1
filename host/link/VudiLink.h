#pragma once

#include "client/api/TlsTrust.h"
#include "client/async/Cancellation.h"
#include "host/link/Grant.h"
#include "host/link/SignOutResult.h"
#include "host/store/HostState.h"

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcorotask.h>

class Clock;
class HostError;
class InstallationKey;
class QNetworkAccessManager;
class SecretStore;
class TurnQueue;

// The host's one HTTPS link to Vudi, one per host sign-in. It holds the host state in memory and
// saves it after every change, checks the server address, sends JSON requests (no redirects, no
// cookies, 30 s each) and turns every answer outside 200 to 299 into a HostError, follows Vudi's
// clock for its signatures, signs the computer in as a device and keeps its access token fresh.
//
// It lives on one thread (the host's, or any other) and every operation runs there; an operation
// that waits lets the others run meanwhile. Move it to its thread before the first request.
// Transport failures throw TransportError; cancellation, closing and the link's destruction
// throw Cancelled. The store and the clock must outlive the link, or be given up only after
// the link was closed.
class VudiLink : public QObject
{
    Q_OBJECT

public:
    using Headers = QMap<QByteArray, QByteArray>;
    using StateChange = std::function<void(HostState&)>;

    // Throws HostError "invalid_input" when the state's server address is not acceptable. With
    // `persist`, every change of the state is saved to the host's files.
    VudiLink(HostState state, SecretStore& store, Clock& clock, bool persist,
             TlsTrust tls = std::nullopt, QObject* parent = nullptr);
    ~VudiLink() override;

    // Closes the link when `owner` is cancelled: every request and wait ends at once with
    // Cancelled, as at the link's destruction, and nothing more touches the store or the clock.
    // For a link that a task may still hold after its owner, and the owner's store, are gone.
    // On the link's thread.
    void closeWith(const Cancellation& owner);

    // The kind of host environment told to Vudi: VELQUARIN_HOST_KIND when it is exactly "macos"
    // or "linux", else "linux", what this computer runs.
    static QString environmentKind();

    // A copy of the current state; safe to call from any thread.
    HostState state() const;
    // The state is a sign-in not yet accepted here: saves go to the pending file.
    bool pending() const { return m_pending; }
    // Vudi's clock minus this computer's, from the last answer with a readable Date header; at
    // first, the one the state kept.
    std::chrono::milliseconds skew() const { return m_state.skew; }
    const QUrl& origin() const { return m_origin; }
    // The certificates this link trusts; the device channel uses the same.
    QSslConfiguration tls() const { return configurationOf(m_tls); }

    // Applies the change, then saves; a failed save is thrown and the change stays in memory.
    QCoro::Task<void> update(StateChange change);
    // Applies the change only once it has been saved; a failed save leaves the state as it was.
    QCoro::Task<void> commit(StateChange change);

    // The origin with its path replaced; with `socket`, the scheme becomes "wss" (or "ws").
    QUrl url(const QString& path, bool socket = false) const;
    // The three signature headers for the request, on Vudi's clock, bound to `bind`.
    Headers signedHeaders(const QString& method, const QString& path, const QString& bind) const;
    // One JSON request; returns the answer's object (empty when the body is not one).
    QCoro::Task<QJsonObject> call(QString method, QString path,
                                  std::optional<QJsonObject> body = std::nullopt,
                                  Headers headers = {}, Cancellation cancellation = {});

    // Learns Vudi's clock from the Date of its answer to a bare request, whatever the status;
    // when Vudi cannot be reached the skew stays as it was. Throws only Cancelled.
    QCoro::Task<void> readClock();

    // Vudi's answer outside 200 to 299 as a HostError: its "error" and "message" when the body
    // has them, else a code and sentence made of the status.
    static HostError refusal(int status, const QByteArray& body);

    // Starts a new device sign-in: a fresh state with a new installation key, then Vudi's codes.
    QCoro::Task<Grant> authorize(QString version);
    // Polls until the person approves the grant and Vudi issues tokens; saves them (pending).
    // Cancelling (on the link's thread) ends the wait or the poll in flight.
    QCoro::Task<HostState::Account> redeem(Grant grant, Cancellation cancellation = {});
    // Stores the tokens of a token answer and saves; throws "bad_response" without both tokens.
    QCoro::Task<void> take(QJsonObject answer);
    // Renames the device when asked, then records the acceptance and moves the sign-in from the
    // pending file to "host.json".
    QCoro::Task<void> confirm(std::optional<QString> name);
    // Revokes the refresh token at Vudi and resets the state to a fresh one; throws only
    // Cancelled, once the link is closed or gone.
    QCoro::Task<SignOutResult> signOut();
    // Revokes and forgets a sign-in left half done by an earlier run. Throws when the host
    // home's lock cannot be taken or the keyring cannot give the sign-in now (Keychain's
    // HostError), and Cancelled once `closing` is: from then on it touches neither the store
    // nor the clock.
    static QCoro::Task<void> dropPending(SecretStore& store, Clock& clock,
                                         TlsTrust tls = std::nullopt, Cancellation closing = {});
    // The start request's body: the key's public half, the host name (at most 255 characters),
    // the system's version text (at most 128), the host's version and environment kind.
    static QJsonObject startBody(const InstallationKey& key, const QString& version,
                                 const QString& hostname, const QString& os);

    // The access token when it stays valid for more than `minimum`, else a refreshed one.
    QCoro::Task<QString> access(std::chrono::milliseconds minimum);
    // A token newer than `stale`: the current one when it differs and has more than 60 s left,
    // else the result of the one shared refresh at Vudi.
    QCoro::Task<QString> refresh(QString stale);
    // An authorised call with the access token, retried once with a refreshed token when Vudi
    // answers "invalid_device_token".
    QCoro::Task<QJsonObject> device(QString method, QString path,
                                    std::optional<QJsonObject> body = std::nullopt);
    // The signed, authorised handshake request of the device channel.
    QCoro::Task<QNetworkRequest> channelRequest();

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
        QByteArray date;
    };
    struct Refresh;

    QCoro::Task<Reply> send(QNetworkRequest request, QByteArray method, QByteArray body,
                            Cancellation cancellation);
    QCoro::Task<void> write(StateChange change, bool keepOnFailure);
    QCoro::Task<void> withdraw(QJsonObject answer);
    QCoro::Task<QString> renew();
    static Headers bearer(const QString& token);
    void setState(HostState state);
    HostState freshState() const;
    std::chrono::milliseconds remaining() const;
    QNetworkAccessManager* network();

    QUrl m_origin;
    HostState m_state;
    // Guards m_state for readers on other threads; the link's own thread writes under it.
    mutable QMutex m_stateLock;
    SecretStore& m_store;
    Clock& m_clock;
    bool m_persist;
    bool m_pending;
    std::shared_ptr<Refresh> m_refreshing;
    TlsTrust m_tls;
    QNetworkAccessManager* m_network = nullptr;
    std::shared_ptr<TurnQueue> m_turns;
    // Fired when the link goes away or is closed: every wait on it ends with Cancelled.
    Cancellation m_closing;
    // Closes the link when the owner given to closeWith goes.
    std::optional<CancelHook> m_owner;
};
