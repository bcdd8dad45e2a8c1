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
    // Whether the change was saved. When it was not, nothing changed: the key keeps what was
    // saved before.
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;

    // Told to the person where they changed a setting that could not be saved.
    static QString notSaved()
    {
        return QStringLiteral("This setting could not be saved on this computer, so it stays as it "
                              "was. Check that the disk has free space, then try again.");
    }
};
