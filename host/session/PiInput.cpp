/*
 * Feeds a QProcess from a queue, one write at a time: write() queues and calls next(), and
 * bytesWritten leads to it again once the process's buffer is empty.
 */
#include "host/session/PiInput.h"

#include <QProcess>
#include <QTimer>

PiInput::PiInput(QProcess* process) : m_process(process)
{
    connect(process, &QProcess::bytesWritten, this, &PiInput::written);
    // Writes left at the exit would only fail; they are forgotten, not reported as withdrawn.
    connect(process, &QProcess::finished, this, [this] {
        m_queue.clear();
        m_writing = false;
    });
}

void PiInput::write(QByteArray data, std::function<void()> dropped)
{
    m_queue.push_back({std::move(data), std::move(dropped)});
    next();
}

bool PiInput::withdraw()
{
    // Callbacks run after this returns, so one that calls write() finds the queue already emptied.
    for (Pending& pending : std::exchange(m_queue, {}))
        if (pending.dropped)
            QTimer::singleShot(0, std::move(pending.dropped));
    return m_process && m_process->bytesToWrite() > 0;
}

void PiInput::next()
{
    while (!m_writing && !m_queue.empty()) {
        const Pending pending = std::move(m_queue.front());
        m_queue.pop_front();
        if (!m_process || m_process->state() != QProcess::Running)
            continue;
        if (m_process->write(pending.data) < 0)
            continue;
        // Bytes still buffered end the loop until written() reopens it; otherwise the next write
        // follows at once.
        m_writing = m_process->bytesToWrite() > 0;
    }
}

void PiInput::written()
{
    if (!m_process || m_process->bytesToWrite() > 0)
        return;
    m_writing = false;
    next();
}
