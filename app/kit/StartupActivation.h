#pragma once

#include <QString>
#include <optional>

class QWidget;

// On X11 a launcher's leave to take the focus is the time of the person's action, carried in
// the startup id it gives the start ("…_TIME<time>"); a window manager that prevents focus
// stealing compares it with the person's latest action elsewhere.
namespace StartupActivation {

// The time in `startupId`, if it carries one.
std::optional<quint32> time(const QString& startupId);
// Asks the window manager to activate the shown `window` with the startup id's time, as the
// start it launched, and tells it that start has finished, so its launch feedback ends. False,
// and nothing asked, where there is no X11 connection, no time in the id or the window is not
// shown yet (the window manager then judges it by its own rules as it maps it).
bool activate(QWidget& window, const QString& startupId);

} // namespace StartupActivation
