#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The busy/problem/done runner of the settings, keys, research, memories and administration
// screens. It has no busy guard: each call is its own run. Every error of the work, a
// cancellation included, becomes the problem line; nothing is handed on to the workspace.
class Activity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)

public:
    using Work = std::function<QCoro::Task<void>()>;

    explicit Activity(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const std::optional<QString>& problem() const { return m_problem; }
    void setProblem(std::optional<QString> problem);
    const std::optional<QString>& done() const { return m_done; }
    void setDone(std::optional<QString> done);

    // Ends after the work, whatever its outcome, and never throws. Without `keeping` the
    // problem and done lines are cleared first; with it a problem already shown survives a
    // failure. A success message, when given, becomes the done line.
    QCoro::Task<void> run(std::optional<QString> success, bool keeping, Work work);

Q_SIGNALS:
    void busyChanged();
    void problemChanged();
    void doneChanged();

private:
    bool m_busy = false;
    std::optional<QString> m_problem;
    std::optional<QString> m_done;
};
