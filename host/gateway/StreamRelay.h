#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <memory>

class LoopbackReply;
class QNetworkReply;
class Wakeup;

// One attempt's transfer from Vudi's model endpoint to the agent. A success answer (below 400)
// reaches the agent as it arrives: the head at once, then every piece of the body; an error
// answer is kept whole for the caller to read once the transfer has finished. Vudi's answer is
// read only as fast as the agent takes it: while the agent's side is full, Vudi's waits in a
// bounded buffer and then in the network. When the agent has gone, the transfer is aborted.
class StreamRelay : public QObject
{
    Q_OBJECT

public:
    StreamRelay(QNetworkReply* upstream, std::shared_ptr<LoopbackReply> agent);
    ~StreamRelay() override;

    // Takes what is still unread once the transfer has finished.
    void finish();
    void abort();

    // Vudi's status, 0 while no answer has arrived.
    int status() const { return m_status; }
    const QByteArray& errorBody() const { return m_errorBody; }

    // Whether bytes of a success answer still wait for the agent to have room.
    bool holdsUnsent() const;
    // Fired once the transfer has finished and nothing is held any more: all of it went to the
    // agent, or the agent has gone.
    Wakeup& emptied() { return *m_emptied; }

private:
    void answered();
    void received();

    QPointer<QNetworkReply> m_upstream;
    std::shared_ptr<LoopbackReply> m_agent;
    int m_status = 0;
    QByteArray m_errorBody;
    bool m_finished = false;
    std::unique_ptr<Wakeup> m_emptied;
};
