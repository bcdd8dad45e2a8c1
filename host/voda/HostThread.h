#pragma once

#include "host/session/Session.h"
#include "host/voda/VodaHostStatus.h"

#include <QObject>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <qcorotask.h>

class VodaHost;
class VudiLink;

// The host's serial queue: one thread "velquarin.host" that owns the link and the VodaHost and
// runs everything of theirs. The application talks to the host only through this object, from
// its own thread; every status change reaches it as a copy on that thread.
class HostThread : public QObject
{
    Q_OBJECT

public:
    // Moves the link (which must have no parent) to a new thread and builds the host there.
    // Throws what the host's construction throws; then nothing keeps running.
    HostThread(std::unique_ptr<VudiLink> link, QString version, Session::Factory factory,
               QObject* parent = nullptr);
    // Drops the host and the link on their thread, then ends it.
    ~HostThread() override;

    // The current status, built on the host's thread; waits for it.
    VodaHostStatus status() const;

    void start();
    void stop();
    void stopAll();
    // Stops hosting; true when every agent was confirmed gone within `timeout`.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds timeout);

    // Runs `work` on the host's thread and waits until it has run.
    void run(const std::function<void(VodaHost&)>& work) const;
    // Runs `work` on the host's thread without waiting.
    void post(std::function<void(VodaHost&)> work);

Q_SIGNALS:
    // Every status the host publishes, in order, one signal each.
    void changed(const VodaHostStatus& status);

private:
    QThread m_thread;
    // Lives on the host's thread: the context of the work sent there.
    QObject* m_anchor;
    VudiLink* m_link;
    VodaHost* m_host = nullptr;
};
