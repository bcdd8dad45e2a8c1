#pragma once

#include "client/async/Clock.h"
#include "host/session/Session.h"
#include "host/voda/Latch.h"
#include "host/voda/VodaHostStatus.h"

#include <QList>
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
// its own thread, and never waits for the host's thread: work goes there as events, and answers
// and every status change come back the same way.
class HostThread : public QObject
{
    Q_OBJECT

public:
    // Starts the thread, moves the link (which must have no parent) there and builds the host on
    // it. Throws what the host's construction throws, once the thread has ended. `clock` times
    // the shutdown on the caller's side.
    static QCoro::Task<std::unique_ptr<HostThread>> create(std::unique_ptr<VudiLink> link,
                                                           QString version,
                                                           Session::Factory factory,
                                                           Clock& clock = Clock::system());

    // After a shutdown that the host answered, the thread has already ended and nothing waits.
    // Otherwise the host and the link are dropped on their thread and the thread is joined: they
    // use what the caller owns (the link's secret store), so they must be gone first.
    ~HostThread() override;

    // The last status the host published; the first is read when the host is built.
    const VodaHostStatus& status() const { return m_status; }
    // The host's thread has ended; see finished().
    bool isFinished() const { return m_ended->isOpen(); }

    void start();
    void stop();
    void stopAll();
    // Stops hosting and ends the host's thread; true when every agent was confirmed gone within
    // `timeout`. The time-out runs on this side, so a busy host thread cannot hold the answer
    // back. Later calls share the first one's answer.
    QCoro::Task<bool> shutdown(std::chrono::milliseconds timeout);

    // Runs `work` on the host's thread and resumes once it has run, with what it threw. After
    // shutdown it throws HostError "device_offline" and runs nothing.
    QCoro::Task<void> run(std::function<void(VodaHost&)> work);
    // Starts the task of `work` on the host's thread and resumes once that task has ended, with
    // what it threw. `work` is kept until then, so a coroutine lambda may capture. After shutdown
    // it throws HostError "device_offline" and runs nothing; a task the host's end leaves
    // unfinished answers the same.
    QCoro::Task<void> runTask(std::function<QCoro::Task<void>(VodaHost&)> work);
    // Runs `work` on the host's thread without waiting; dropped after shutdown.
    void post(std::function<void(VodaHost&)> work);

Q_SIGNALS:
    // Every status the host publishes, in order, one signal each; status() already holds it.
    void changed(const VodaHostStatus& status);
    // The host's thread has ended: nothing of the host runs any more, and dropping this object
    // waits for nothing.
    void finished();

private:
    class Side;
    struct Reply;
    struct ThreadShutdown;

    HostThread(std::unique_ptr<VudiLink> link, Clock& clock);

    // Runs `step` on the host's thread; the reply comes back here after every status the step
    // published.
    std::shared_ptr<Reply> ask(std::function<void(Side&)> step);
    std::shared_ptr<Reply> build(QString version, Session::Factory factory);
    void beginShutdown(std::chrono::milliseconds timeout);
    void take(const VodaHostStatus& status);

    Clock& m_clock;
    QThread m_thread;
    // Lives on the host's thread; deleted here once that thread has ended.
    Side* m_side;
    VodaHostStatus m_status;
    // Present from the first shutdown call on.
    std::shared_ptr<ThreadShutdown> m_shutdown;
    std::shared_ptr<Latch> m_ended = std::make_shared<Latch>();
    // The replies of tasks still running on the host's thread.
    QList<std::weak_ptr<Reply>> m_running;
};
