#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcorotask.h>

// The busy/problem runner of a screen that sends one request at a time: a start while one is
// running is dropped, not queued. Every error of the work, a cancellation included, becomes the
// problem line; nothing is handed on to the workspace.
class ScreenActivity : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)

public:
    using Work = std::function<QCoro::Task<void>()>;

    explicit ScreenActivity(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);
    const std::optional<QString>& problem() const { return m_problem; }
    void setProblem(std::optional<QString> problem);

    // Returns without waiting for the work; the run cannot be cancelled from outside.
    void run(Work work);

Q_SIGNALS:
    void busyChanged();
    void problemChanged();

private:
    bool m_busy = false;
    std::optional<QString> m_problem;
};
