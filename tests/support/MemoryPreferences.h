#pragma once

#include "client/stores/Preferences.h"

#include <QHash>

// Preferences held in memory, for tests of the stores that keep settings.
class MemoryPreferences : public Preferences
{
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        m_values.insert(key, value);
        return true;
    }
    bool remove(const QString& key) override
    {
        m_values.remove(key);
        return true;
    }

    const QHash<QString, QVariant>& values() const { return m_values; }

private:
    QHash<QString, QVariant> m_values;
};
