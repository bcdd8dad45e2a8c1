#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a request to quit: the handler only writes a byte to a pipe, and the
// event loop reads it and asks for the quit, so the host is shut down as on any other quit.
// One at a time in a process; the signals' earlier handling returns when it goes.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

Q_SIGNALS:
    void requested();

private:
    void drain();

    QSocketNotifier* m_notifier = nullptr;
};
