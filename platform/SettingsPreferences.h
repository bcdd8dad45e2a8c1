#pragma once

#include "client/stores/Preferences.h"

#include <QSettings>

// Preferences kept in an INI file by QSettings: by default
// "~/.config/com.velquarin.voda/preferences.conf".
class SettingsPreferences : public Preferences
{
public:
    SettingsPreferences();
    // A file of its own, for a second profile or a test.
    explicit SettingsPreferences(const QString& file);

    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    QSettings m_settings;
};
