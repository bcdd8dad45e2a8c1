#pragma once

#include "tests/support/FakeReply.h"
#include "tests/support/FakeRequest.h"
#include "tests/support/FakeSocketEndpoint.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>
#include <functional>
#include <map>

class FakeConnection;
class FakeStream;
class FakeTlsServer;

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

// A Vudi server for tests: real HTTP/1.1 and WebSocket over TLS on 127.0.0.1, with a random
// port and a certificate from the test authority. Each test scripts the answers it needs and
// reads back what the client sent.
class FakeVudi : public QObject
{
    Q_OBJECT
public:
    // Plain HTTP and WebSocket, for clients that may speak them to this computer.
    enum class Transport
    {
        tls,
        plain,
    };

    explicit FakeVudi(QObject* parent = nullptr);
    explicit FakeVudi(Transport transport, QObject* parent = nullptr);
    ~FakeVudi() override;

    quint16 port() const;
    // "https://127.0.0.1:<port>", or "http://127.0.0.1:<port>" when plain.
    QString originText() const;
    // The origin followed by pathAndQuery, which is taken as already encoded.
    QUrl url(QAnyStringView pathAndQuery) const;
    // The default configuration trusting the test authority and nothing else.
    QSslConfiguration clientTls() const;

    // Answers method and path (without query); a later route for the same pair replaces it.
    void on(const QByteArray& method, QAnyStringView path, FakeReply reply);
    void on(const QByteArray& method, QAnyStringView path, FakeHandler handler);
    // Answers every request that no route, stream or socket takes; 404 "No route." without one.
    void otherwise(FakeHandler handler) { m_otherwise = std::move(handler); }
    // A route whose answer the test streams piece by piece; asking again gives the same one.
    FakeStream* stream(const QByteArray& method, QAnyStringView path);
    // A WebSocket path; asking again gives the same endpoint.
    FakeSocketEndpoint* websocket(QAnyStringView path);

    // Vudi's own clock: from now on every answer carries its time in a Date header.
    void setClock(std::function<QDateTime()> now) { m_clock = std::move(now); }
    // The time on Vudi's clock; this computer's when none was set.
    QDateTime now() const;

    // While silent, the server accepts connections and never answers them, not even the TLS
    // handshake: a peer that stalls every opening.
    void setSilent(bool silent);
    bool waitForSilentConnections(int count, int timeoutMs = 5000) const;

    // Answers the held requests for path, or all of them.
    void release(QAnyStringView path);
    // Answers only the earliest request held for path, so a test can order the answers.
    void releaseOldest(QAnyStringView path);
    void releaseAll();
    int heldCount() const { return int(m_held.size()); }
    // Whether the connection that carried the latest request to path is still open: a client
    // that gave up on its answer, or went away, has closed it.
    bool stillConnected(QAnyStringView path) const;

    // Every request received, WebSocket upgrades included, in order of arrival.
    QList<FakeRequest> requests() const { return m_requests; }
    QList<FakeRequest> requestsTo(QAnyStringView path) const;
    bool waitForRequests(int count, int timeoutMs = 5000) const;

Q_SIGNALS:
    void requestReceived(const FakeRequest& request);

private:
    struct Held
    {
        QPointer<FakeConnection> connection;
        QString path;
        FakeReply reply;
    };

    void serve(FakeConnection* connection, FakeRequest request);
    void upgrade(FakeConnection* connection, FakeSocketEndpoint* endpoint, FakeRequest request);
    void schedule(FakeConnection* connection, const QString& path, FakeReply reply);
    // The reply as it goes out: with Vudi's time when it keeps one.
    FakeReply dated(FakeReply reply) const;

    Transport m_transport;
    FakeTlsServer* m_server;
    std::map<std::pair<QByteArray, QString>, FakeHandler> m_routes;
    FakeHandler m_otherwise;
    std::map<QString, FakeSocketEndpoint*> m_endpoints;
    std::map<std::pair<QByteArray, QString>, FakeStream*> m_streams;
    QList<Held> m_held;
    // The connection of the latest request to each path.
    std::map<QString, QPointer<FakeConnection>> m_carriers;
    QList<FakeRequest> m_requests;
    std::function<QDateTime()> m_clock;
};
