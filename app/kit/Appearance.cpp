/*
 * Turns the stored appearance text into a colour scheme. The comparison is exact, so "Dark" gives
 * nothing, just as "system" does.
 */
#include "app/kit/Appearance.h"

#include "client/stores/Preferences.h"

namespace Appearance {

QString key()
{
    return QStringLiteral("appearance");
}

QString defaultValue()
{
    return QStringLiteral("system");
}

std::optional<Scheme> scheme(const QString& appearance)
{
    if (appearance == QLatin1String("light"))
        return Scheme::light;
    if (appearance == QLatin1String("dark"))
        return Scheme::dark;
    return std::nullopt;
}

std::optional<Scheme> scheme(const Preferences& preferences)
{
    // With nothing stored yet the default "system" is used, which also ends as no scheme.
    const QVariant stored = preferences.value(key());
    return scheme(stored.isValid() ? stored.toString() : defaultValue());
}

} // namespace Appearance
