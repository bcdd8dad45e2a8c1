#pragma once

#include <QObject>
#include <qcorotask.h>

class QuitAlert;
class ThisMac;

// The one way the application ends, whatever asked for it: the host's pending folder saves are
// awaited, a save that failed is put to the person, and the host is shut down before the
// application may end. One flow runs at a time; a request meanwhile joins nothing and is
// dropped.
class QuitFlow : public QObject
{
    Q_OBJECT

public:
    QuitFlow(ThisMac& mac, QuitAlert& alert, QObject* parent = nullptr);

    bool running() const { return m_running; }
    // True once the host is shut down and the application may end; false for "Don't Quit" and
    // for a request while another flow runs.
    QCoro::Task<bool> run();

private:
    ThisMac& m_mac;
    QuitAlert& m_alert;
    bool m_running = false;
};
