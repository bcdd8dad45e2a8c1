#pragma once

#include <QString>
#include <optional>

class Preferences;

// The person's choice of light or dark for the main window, kept under "appearance": "light",
// "dark" or "system". Anything but "light" or "dark" leaves the desktop's own scheme in place.
namespace Appearance {

enum class Scheme
{
    light,
    dark
};

QString key();
QString defaultValue();

// Nothing means: follow the desktop.
std::optional<Scheme> scheme(const QString& appearance);
std::optional<Scheme> scheme(const Preferences& preferences);

} // namespace Appearance
