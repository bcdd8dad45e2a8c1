#pragma once

#include <QString>

class QWidget;

// Shows the window, out of the task bar if it was minimised, raised above the others and asking
// the desktop for the focus. `activationToken` is the desktop's leave to take the focus, handed
// over with the click that asked for the window (a notification's, a launcher's), where it gave
// one: a Wayland activation token, or on X11 a startup id.
void bringForward(QWidget& window, const QString& activationToken = {});
