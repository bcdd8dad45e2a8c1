#pragma once

#include <QObject>
#include <QSslConfiguration>
#include <QUrl>
#include <chrono>
#include <optional>
#include <vector>

class Clock;
class QSslSocket;

// The model relay's keep-alive connections to Vudi, on the thread that made it. A connection is
// opened as the link opens every other: TLS with the link's certificates, the server's name
// checked, offering HTTP/1.1 only, or plain HTTP where the link's address allows it. A connection
// goes back here after a complete answer and serves the next request while the server is sure to
// still keep it open.
class VudiConnections : public QObject
{
    Q_OBJECT

public:
    // How long an idle connection is kept when Vudi does not say how long it keeps one.
    static constexpr std::chrono::milliseconds idleLimit{4'000};
    // Idle connections kept at most; more are closed.
    static constexpr int idleMost = 8;

    VudiConnections(QUrl origin, QSslConfiguration tls, Clock& clock, QObject* parent = nullptr);
    ~VudiConnections() override;

    // A connection for one request, owned by the caller: an idle one that is still open, or a
    // new one that is opening.
    QSslSocket* open();
    // Takes back a connection whose answer is complete; `keepAlive` is how long Vudi said it
    // keeps an idle connection.
    void keep(QSslSocket* connection, std::optional<std::chrono::seconds> keepAlive);

    // Whether the connection is open and ready for a request to be written.
    static bool ready(const QSslSocket& connection);

    int idleCount() const { return int(m_idle.size()); }

private:
    struct Idle
    {
        QSslSocket* connection;
        std::chrono::milliseconds until;
    };

    QSslSocket* connect();
    void drop(QSslSocket* connection);
    static bool stillOpen(QSslSocket& connection);

    QUrl m_origin;
    QSslConfiguration m_tls;
    Clock& m_clock;
    // The most recently kept last.
    std::vector<Idle> m_idle;
};
