#include "platform/SettingsPreferences.h"

#include "platform/SettingsKey.h"

#include <QLockFile>

namespace {

// QSettings writes under a lock file. One whose process was killed before it wrote its id in it
// would hold every write up until it is 30 s old; no process holds such a file, as a holder
// keeps a lock of the system's on it, so it is removed.
void removeDeadLock(const QSettings& settings)
{
    QLockFile lock(settings.fileName() + QStringLiteral(".lock"));
    qint64 process = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&process, &host, &application))
        lock.removeStaleLockFile();
}

} // namespace

SettingsPreferences::SettingsPreferences()
    : m_open([] {
          return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("com.velquarin.voda"),
                                             QStringLiteral("preferences"));
      }),
      m_settings(m_open())
{
    removeDeadLock(*m_settings);
}

SettingsPreferences::SettingsPreferences(const QString& file)
    : m_open([file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); }),
      m_settings(m_open())
{
    removeDeadLock(*m_settings);
}

QVariant SettingsPreferences::value(const QString& key) const
{
    return m_settings->value(SettingsKey::encoded(key));
}

bool SettingsPreferences::setValue(const QString& key, const QVariant& value)
{
    const QString stored = SettingsKey::encoded(key);
    return write(stored, [&](QSettings& settings) { settings.setValue(stored, value); });
}

bool SettingsPreferences::remove(const QString& key)
{
    // QSettings reads an empty key as "every key".
    if (key.isEmpty())
        return true;
    const QString stored = SettingsKey::encoded(key);
    return write(stored, [&](QSettings& settings) { settings.remove(stored); });
}

bool SettingsPreferences::write(const QString& stored,
                                const std::function<void(QSettings&)>& change)
{
    // QSettings keeps the first failure it met for good; a new one tells of this write alone.
    if (m_settings->status() != QSettings::NoError)
        m_settings = m_open();
    const QVariant saved = m_settings->value(stored);
    change(*m_settings);
    m_settings->sync();
    if (m_settings->status() != QSettings::AccessError)
        return true;
    // The file on disk still holds what was saved; so does this copy again, and no later
    // write saves the change after all.
    if (saved.isValid())
        m_settings->setValue(stored, saved);
    else
        m_settings->remove(stored);
    return false;
}
