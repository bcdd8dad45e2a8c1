/*
 * Asks sway about its windows and outputs by running swaymsg and reading its JSON answer. The
 * window tree is flattened into a list, which the searches and waits then filter. Nothing is
 * cached, so each question sees the desktop as it is at that moment. Pictures are taken by grim,
 * run as a separate program.
 */
#include "tests/wayland/Compositor.h"

#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Blocks without running the event loop. On a timeout or a failed start the document is null,
// which callers read as an empty object or array.
QJsonDocument asked(const QStringList& arguments)
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), QStringList{QStringLiteral("--raw")} + arguments);
    if (!swaymsg.waitForFinished(30'000))
        return {};
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput());
}

QRect rect(const QJsonObject& object)
{
    return {object.value(QStringLiteral("x")).toInt(), object.value(QStringLiteral("y")).toInt(),
            object.value(QStringLiteral("width")).toInt(),
            object.value(QStringLiteral("height")).toInt()};
}

// Walks the tree depth first. Only nodes with a pid are windows; the others are containers.
// `floating` passes down, so a window nested inside a floating container counts as floating too.
void collect(const QJsonObject& node, bool floating, QList<CompositorWindow>& found)
{
    if (node.contains(QStringLiteral("pid"))) {
        const QRect placed = rect(node.value(QStringLiteral("rect")).toObject());
        const QRect inside = rect(node.value(QStringLiteral("window_rect")).toObject());
        // The title bar sits above the node's area.
        const int bar = rect(node.value(QStringLiteral("deco_rect")).toObject()).height();
        // With a node at (100, 30), 500 high, and a 24 high bar, `outer` starts at y 6 and is 524
        // high. The window_rect is relative to the node, so (2, 0) in it becomes (102, 30) on the
        // output.
        found.append(CompositorWindow{node.value(QStringLiteral("name")).toString(),
                                      node.value(QStringLiteral("app_id")).toString(),
                                      node.value(QStringLiteral("shell")).toString(),
                                      node.value(QStringLiteral("pid")).toInteger(),
                                      node.value(QStringLiteral("focused")).toBool(), floating,
                                      placed.adjusted(0, -bar, 0, 0),
                                      inside.translated(placed.topLeft())});
    }
    for (const QJsonValue child : node.value(QStringLiteral("nodes")).toArray())
        collect(child.toObject(), floating, found);
    for (const QJsonValue child : node.value(QStringLiteral("floating_nodes")).toArray())
        collect(child.toObject(), true, found);
}

} // namespace

namespace Compositor {

QList<CompositorWindow> windows()
{
    QList<CompositorWindow> found;
    collect(asked({QStringLiteral("-t"), QStringLiteral("get_tree")}).object(), false, found);
    return found;
}

std::optional<CompositorWindow> window(const std::function<bool(const CompositorWindow&)>& matches)
{
    for (const CompositorWindow& shown : windows()) {
        if (matches(shown))
            return shown;
    }
    return std::nullopt;
}

QRect output()
{
    const QJsonArray outputs = asked({QStringLiteral("-t"), QStringLiteral("get_outputs")}).array();
    // Only the first output listed counts; without one the rectangle is null.
    return outputs.isEmpty() ? QRect() : rect(outputs.first().toObject().value(u"rect").toObject());
}

bool command(const QString& text)
{
    const QJsonArray results = asked({text}).array();
    // Sway answers with one result per command in the text, and the first decides.
    return !results.isEmpty() && results.first().toObject().value(u"success").toBool();
}

std::optional<CompositorWindow>
awaitWindow(const std::function<bool(const CompositorWindow&)>& matches)
{
    std::optional<CompositorWindow> found;
    // The look that ends the wait also fills `found`, so the caller gets the very window that
    // matched; after a timeout it is empty.
    waitUntil([&] { return (found = window(matches)).has_value(); }, 60'000);
    return found;
}

void screenshot(const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // This program's own windows draw what they were asked to before the picture is taken.
    QGuiApplication::sync();
    QProcess grim;
    grim.start(QStringLiteral("grim"), {folder + QLatin1Char('/') + name + QStringLiteral(".png")});
    // The event loop runs meanwhile: the windows of this program draw what the compositor asks.
    EXPECT_TRUE(waitUntil([&] { return grim.state() == QProcess::NotRunning; }, 30'000) &&
                grim.exitCode() == 0)
        << name.toStdString();
}

} // namespace Compositor
