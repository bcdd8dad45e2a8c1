#pragma once

#include <QString>
#include <QVariant>

// The person's small settings that outlive a session ("appearance", "background-alerts", the
// per-account "alerts." switches). Keys are used exactly as given, server addresses included.
class Preferences
{
public:
    virtual ~Preferences() = default;

    // Invalid when the key was never set or was removed.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};
