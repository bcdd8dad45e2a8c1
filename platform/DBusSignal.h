#pragma once

#include "client/async/Cancellation.h"

#include <QDBusMessage>
#include <QObject>
#include <chrono>
#include <memory>
#include <qcorotask.h>

class Wakeup;

// Hears one signal of one D-Bus service on the session bus while it lives and counts its
// arrivals, so that a waiter that looked at something first misses none that came meanwhile.
// One waiter at a time; lives on the thread that waits. Keep it in a LaterPtr: a waiter resumes
// inside the slot that heard the signal.
class DBusSignal : public QObject
{
    Q_OBJECT

public:
    DBusSignal(QString service, QString path, QString interfaceName, QString name,
               QObject* parent = nullptr);
    ~DBusSignal() override;

    quint64 arrivals() const { return m_arrivals; }
    // The message of the latest arrival.
    const QDBusMessage& latest() const { return m_latest; }

    // Ends once more than `seen` signals have arrived, or throws Cancelled.
    QCoro::Task<void> arrival(quint64 seen, Cancellation cancellation);
    // False when `limit` passed first.
    QCoro::Task<bool> arrival(quint64 seen, std::chrono::milliseconds limit);

private Q_SLOTS:
    void arrived(const QDBusMessage& message);

private:
    QString m_service;
    QString m_path;
    QString m_interface;
    QString m_name;
    quint64 m_arrivals = 0;
    QDBusMessage m_latest;
    std::shared_ptr<Wakeup> m_waiter;
};
