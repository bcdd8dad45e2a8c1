#pragma once

#include "client/stores/NetworkPath.h"

#include <QNetworkInformation>

// The network path from Qt's network information backend. Without a backend, or while the
// backend cannot tell, the network counts as usable: the server may sit on the local network,
// and a false "Offline" would hide a working connection.
class SystemNetworkPath : public NetworkPath
{
    Q_OBJECT

public:
    using NetworkPath::NetworkPath;

    void start() override;

    static bool satisfied(QNetworkInformation::Reachability reachability);
    static QStringList interfaces(QNetworkInformation::TransportMedium medium);

private:
    void report();

    bool m_started = false;
};
