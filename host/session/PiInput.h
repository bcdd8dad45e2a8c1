#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>

class QProcess;

// The writer of one agent process's standard input. Writes reach the agent whole and in the
// order handed in; the process gets one at a time, the next once the previous has left its
// buffer, so that the ones still waiting here can be withdrawn. Lives on the host's thread.
class PiInput final : public QObject
{
public:
    explicit PiInput(QProcess* process);

    // Queues the bytes; when they are withdrawn before their turn, `dropped` runs instead, from
    // the event loop.
    void write(QByteArray data, std::function<void()> dropped);
    // Withdraws every write not handed to the process yet; true when a write is under way, one
    // that can no longer be recalled.
    bool withdraw();

private:
    struct Pending
    {
        QByteArray data;
        std::function<void()> dropped;
    };

    void next();
    void written();

    QPointer<QProcess> m_process;
    std::deque<Pending> m_queue;
    bool m_writing = false;
};
