#pragma once

#include <QJsonObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// A window as the compositor lists it.
struct CompositorWindow
{
    QString title;
    QString appId;
    // "xdg_shell" for a native Wayland client, "xwayland" for an X11 one.
    QString shell;
    qint64 pid = 0;
    bool focused = false;
    bool floating = false;
    // Its place on the output with the compositor's title bar and borders.
    QRect outer;
    // Where the client's own surface is drawn.
    QRect surface;
};

// The headless sway the test runs on (tests/support/with-sway), asked through its own client.
namespace Compositor {

QList<CompositorWindow> windows();
// The first window that `matches`, if any is listed now.
std::optional<CompositorWindow> window(const std::function<bool(const CompositorWindow&)>& matches);
// The output's area in logical pixels.
QRect output();
// Runs a sway command, such as "output HEADLESS-1 scale 2"; false when sway refused it.
bool command(const QString& text);
// Waits (a bound, not a measure) until a window that `matches` is listed.
std::optional<CompositorWindow>
awaitWindow(const std::function<bool(const CompositorWindow&)>& matches);
// What the output shows, saved under the build folder for a person to look at. Another
// program's window may still be drawing at the size it was just given.
void screenshot(const QString& name);

} // namespace Compositor
