#pragma once

#include "client/stores/Preferences.h"

#include <QSettings>
#include <functional>
#include <memory>

// Preferences kept in an INI file by QSettings: by default
// "~/.config/com.velquarin.voda/preferences.ini". Each change is written at once, and one that
// could not be written is taken back.
class SettingsPreferences : public Preferences
{
public:
    SettingsPreferences();
    // A file of its own, for a second profile or a test.
    explicit SettingsPreferences(const QString& file);

    QVariant value(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

private:
    // Makes `change` to the key stored as `stored` and writes it; takes it back when the
    // file could not be written.
    bool write(const QString& stored, const std::function<void(QSettings&)>& change);

    std::function<std::unique_ptr<QSettings>()> m_open;
    std::unique_ptr<QSettings> m_settings;
};
