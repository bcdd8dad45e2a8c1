#pragma once

#include <QObject>
#include <QStringList>

// The computer's network path as the system reports it. The main window feeds every update
// into the workspace's Link for as long as it lives.
class NetworkPath : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins watching; the current path follows shortly after as the first update.
    virtual void start() = 0;

Q_SIGNALS:
    // `interfaces` names the kinds of interface in use: "wifi", "cellular", "wiredEthernet",
    // "other".
    void updated(bool satisfied, const QStringList& interfaces);
};
