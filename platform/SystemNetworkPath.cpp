/*
 * Turns Qt's reachability and transport medium into updated() signals. start() connects both
 * change signals to report(), which reads the current state afresh each time.
 */
#include "platform/SystemNetworkPath.h"

void SystemNetworkPath::start()
{
    // A second start() would connect the signals again and double each report.
    if (m_started)
        return;
    m_started = true;
    if (QNetworkInformation::loadDefaultBackend()) {
        QNetworkInformation* information = QNetworkInformation::instance();
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                &SystemNetworkPath::report);
        connect(information, &QNetworkInformation::transportMediumChanged, this,
                &SystemNetworkPath::report);
    }
    // Queued, so the first report comes from the event loop after start() has returned, with or
    // without a backend.
    QMetaObject::invokeMethod(this, &SystemNetworkPath::report, Qt::QueuedConnection);
}

void SystemNetworkPath::report()
{
    const QNetworkInformation* information = QNetworkInformation::instance();
    if (!information) {
        Q_EMIT updated(true, {});
        return;
    }
    Q_EMIT updated(satisfied(information->reachability()),
                   interfaces(information->transportMedium()));
}

bool SystemNetworkPath::satisfied(QNetworkInformation::Reachability reachability)
{
    // Unknown, Local and Site count as usable along with Online.
    return reachability != QNetworkInformation::Reachability::Disconnected;
}

QStringList SystemNetworkPath::interfaces(QNetworkInformation::TransportMedium medium)
{
    using Medium = QNetworkInformation::TransportMedium;
    switch (medium) {
    case Medium::WiFi:
        return {QStringLiteral("wifi")};
    case Medium::Cellular:
        return {QStringLiteral("cellular")};
    case Medium::Ethernet:
        return {QStringLiteral("wiredEthernet")};
    case Medium::Bluetooth:
        return {QStringLiteral("other")};
    case Medium::Unknown:
        break;
    }
    // An unknown medium gives an empty list, the same as having no backend.
    return {};
}
