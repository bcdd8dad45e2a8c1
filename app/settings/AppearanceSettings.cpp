/*
 * Reads and writes the theme value kept in Preferences and passes each choice on. A choice is
 * saved first, then the apply function runs, then changed() goes out, so listeners find the stored
 * value and the problem already up to date.
 */
#include "app/settings/AppearanceSettings.h"

#include "app/kit/Appearance.h"
#include "client/stores/Preferences.h"

AppearanceSettings::AppearanceSettings(Preferences& preferences, std::function<void()> apply,
                                       QObject* parent)
    : QObject(parent), m_preferences(preferences), m_apply(std::move(apply))
{}

QString AppearanceSettings::appearance() const
{
    const QVariant stored = m_preferences.value(Appearance::key());
    return stored.isValid() ? stored.toString() : Appearance::defaultValue();
}

void AppearanceSettings::choose(const QString& appearance)
{
    if (m_preferences.setValue(Appearance::key(), appearance))
        m_problem.reset();
    else
        m_problem = Preferences::notSaved();
    // Runs after a failed save too and then follows whatever is still stored; an empty function is
    // skipped.
    if (m_apply)
        m_apply();
    Q_EMIT changed();
}

const QList<ModelChoices::Choice>& AppearanceSettings::themes()
{
    static const QList<ModelChoices::Choice> all{
        {QStringLiteral("System"), QStringLiteral("system")},
        {QStringLiteral("Light"), QStringLiteral("light")},
        {QStringLiteral("Dark"), QStringLiteral("dark")}};
    return all;
}
