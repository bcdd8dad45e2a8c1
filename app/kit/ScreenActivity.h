#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The runner a screen wraps around each request: `busy` while a run is in progress, `problem`
// the screen's error line, `done` its success line. Screens also set the lines directly, for a
// local check that fails before any request. Every error of the work, a cancellation included,
// becomes the problem line; nothing is handed on to the workspace.
class ScreenActivity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)

public:
    using Work = std::function<QCoro::Task<void>()>;

    // What a call does while a run is in progress.
    enum class WhileBusy
    {
        // It is dropped, not queued: its work never runs.
        drop,
        // It starts a run of its own; `busy` stays until the last run under way ends.
        overlap,
    };

    // What one run does with the lines already shown.
    enum class Keep
    {
        // Both are cleared as the run starts.
        nothing,
        // Both stay up while the run runs, until its outcome replaces one.
        lines,
        // As `lines`, and a problem already shown stays over a failure's own.
        oldProblem,
    };

    // How a run ended, for a screen that also hands a failure on.
    struct Outcome
    {
        // None after a success and for a dropped call.
        std::exception_ptr failure;
    };

    explicit ScreenActivity(QObject* parent = nullptr);
    explicit ScreenActivity(WhileBusy whileBusy, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    WhileBusy whileBusy() const { return m_whileBusy; }
    const std::optional<QString>& problem() const { return m_problem; }
    void setProblem(std::optional<QString> problem);
    const std::optional<QString>& done() const { return m_done; }
    void setDone(std::optional<QString> done);

    // Clears both lines and returns at once, without waiting for the work; the run cannot be
    // cancelled from outside.
    void run(Work work);
    // Ends after the work, whatever its outcome, and never throws; a dropped call ends at once.
    // `success` becomes the done line when the work succeeds; without it the line stays as is.
    QCoro::Task<Outcome> run(Keep keep, std::optional<QString> success, Work work);

Q_SIGNALS:
    void busyChanged();
    void problemChanged();
    void doneChanged();

private:
    WhileBusy m_whileBusy = WhileBusy::drop;
    bool m_busy = false;
    int m_running = 0;
    std::optional<QString> m_problem;
    std::optional<QString> m_done;
};
