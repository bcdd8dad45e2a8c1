#pragma once

#include "client/api/Origin.h"
#include "client/api/Record.h"
#include "client/api/SessionConfiguration.h"
#include "client/async/Cancellation.h"
#include "client/async/Clock.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <optional>
#include <qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;
class WebSocketTask;

// An answer with a status in 200 to 299.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray& name) const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

// The HTTPS client of one server and one sign-in. It never follows a redirect and never keeps
// a cookie; it sends its own session cookie. Closing it cancels every request still running.
class VudiAPI : public QObject
{
    Q_OBJECT

public:
    // `clock` times the opening of sockets.
    VudiAPI(Origin origin, QString cookie, SessionConfiguration configuration = {},
            Clock& clock = Clock::system());
    ~VudiAPI() override;

    const Origin& origin() const { return m_origin; }
    const QString& cookie() const { return m_cookie; }
    const SessionConfiguration& configuration() const { return m_configuration; }

    void close();

    // The request every operation starts from: the endpoint, its time-out and the cookie.
    QNetworkRequest request(const QString& path, const QueryItems& query = {}) const;

    QCoro::Task<Record> call(QString path, QString method, std::optional<QJsonObject> body = {},
                             QueryItems query = {}, Cancellation cancellation = {});
    // As call(), but the answer's body comes back unparsed.
    QCoro::Task<QByteArray> fetch(QString path, QString method, std::optional<QJsonObject> body,
                                  QueryItems query, Cancellation cancellation);

    // Sends one request and waits for the whole answer. A status outside 200 to 299 throws
    // the VudiError it stands for; no answer at all throws TransportError; cancellation and
    // close() throw Cancelled. With an answer limit, at most limit + 1 bytes of the body are
    // read: a longer body throws AnswerTooLarge.
    QCoro::Task<HttpAnswer> perform(QNetworkRequest request, QByteArray method,
                                    QByteArray body = {}, Cancellation cancellation = {},
                                    std::optional<qint64> answerLimit = std::nullopt);

    // The live feed's socket, with the session cookie and this client's TLS settings; a
    // received message above 32 MiB fails it, and so does not being open within the request
    // time-out of starting. Throws the failures of the endpoint, and Cancelled once the client
    // is closed.
    WebSocketTask socket();

private:
    Origin m_origin;
    QString m_cookie;
    SessionConfiguration m_configuration;
    Clock& m_clock;
    QNetworkAccessManager* m_network;
    QSet<QNetworkReply*> m_running;
    QList<QPointer<QWebSocket>> m_sockets;
    bool m_closed = false;
};
