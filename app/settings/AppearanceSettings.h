#pragma once

#include "app/settings/ModelChoices.h"

#include <QObject>
#include <functional>
#include <optional>

class Preferences;

// The "Appearance" page: the colour theme of this computer, kept under "appearance" and
// applied to the main window as soon as it is chosen. Sends nothing to the server.
class AppearanceSettings : public QObject
{
    Q_OBJECT

public:
    // `apply` makes the main window follow the stored choice.
    AppearanceSettings(Preferences& preferences, std::function<void()> apply,
                       QObject* parent = nullptr);

    // "system" until something is stored; a stored value is returned as it is.
    QString appearance() const;
    // A choice that could not be saved leaves the stored one, and says so.
    void choose(const QString& appearance);
    const std::optional<QString>& problem() const { return m_problem; }

    static const QList<ModelChoices::Choice>& themes();

Q_SIGNALS:
    void changed();

private:
    Preferences& m_preferences;
    std::function<void()> m_apply;
    std::optional<QString> m_problem;
};
