#include "platform/SettingsPreferences.h"

#include "platform/SettingsKey.h"

SettingsPreferences::SettingsPreferences()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("com.velquarin.voda"),
                 QStringLiteral("preferences"))
{}

SettingsPreferences::SettingsPreferences(const QString& file)
    : m_settings(file, QSettings::IniFormat)
{}

QVariant SettingsPreferences::value(const QString& key) const
{
    return m_settings.value(SettingsKey::encoded(key));
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value)
{
    m_settings.setValue(SettingsKey::encoded(key), value);
}

void SettingsPreferences::remove(const QString& key)
{
    // QSettings reads an empty key as "every key".
    if (key.isEmpty())
        return;
    m_settings.remove(SettingsKey::encoded(key));
}
