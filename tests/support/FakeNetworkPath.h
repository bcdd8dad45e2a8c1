#pragma once

#include "client/stores/NetworkPath.h"

// A network path that a test drives: send() reports a path as the system would.
class FakeNetworkPath : public NetworkPath
{
    Q_OBJECT

public:
    using NetworkPath::NetworkPath;

    void start() override { m_started = true; }
    bool started() const { return m_started; }

    void send(bool satisfied, const QStringList& interfaces)
    {
        Q_EMIT updated(satisfied, interfaces);
    }

private:
    bool m_started = false;
};
