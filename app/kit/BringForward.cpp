#include "app/kit/BringForward.h"

#include "app/kit/StartupActivation.h"

#include <QGuiApplication>
#include <QWidget>

namespace {

const char* const tokenVariable = "XDG_ACTIVATION_TOKEN";

} // namespace

void bringForward(QWidget& window, const QString& activationToken)
{
    // Wayland gives the focus only to a request carrying such a token; Qt's Wayland backend
    // takes it from the environment when the window asks for activation. Programs started
    // later must not inherit it, so it is there only for this request.
    const bool handsToken = !activationToken.isEmpty() &&
                            QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (handsToken)
        qputenv(tokenVariable, activationToken.toUtf8());
    // On X11 the token is a startup id, whose time is the leave for a window already mapped;
    // Qt's own request carries the time of this program's latest event, which a window manager
    // that prevents focus stealing refuses.
    const bool startupId = !handsToken && !activationToken.isEmpty() && window.isVisible();
    window.show();
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.raise();
    if (!startupId || !StartupActivation::activate(window, activationToken))
        window.activateWindow();
    if (handsToken)
        qunsetenv(tokenVariable);
}
