#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>

class LoopbackReply;
class QNetworkReply;

// One attempt's transfer from Vudi's model endpoint to the agent. A success answer (below 400)
// reaches the agent as it arrives: the head at once, then every piece of the body; an error
// answer is kept whole for the caller to read once the transfer has finished. When the agent
// has gone, the transfer is aborted.
class StreamRelay : public QObject
{
    Q_OBJECT

public:
    StreamRelay(QNetworkReply* upstream, std::shared_ptr<LoopbackReply> agent);

    // Takes what is still unread once the transfer has finished.
    void finish();
    void abort();

    // Vudi's status, 0 while no answer has arrived.
    int status() const { return m_status; }
    const QByteArray& errorBody() const { return m_errorBody; }

private:
    void answered();
    void received();

    QPointer<QNetworkReply> m_upstream;
    std::shared_ptr<LoopbackReply> m_agent;
    int m_status = 0;
    QByteArray m_errorBody;
};
