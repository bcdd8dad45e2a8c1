#pragma once

#include <functional>
#include <memory>
#include <qcorotask.h>

// Runs operations strictly one after another in the order they were queued, whoever queued
// them. A queued operation runs to its end even when its caller stops waiting for it; errors
// other than a cancellation are logged under `what` and end only that operation.
class SerialChain
{
public:
    explicit SerialChain(QString what) : m_what(std::move(what)) {}

    // Queues `operation` behind the last one queued and ends once it has run.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> operation);

private:
    struct Link;

    QString m_what;
    std::shared_ptr<Link> m_last;
};
