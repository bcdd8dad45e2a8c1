/*
 * Each screen function first passes the shared plugin to missing(), then returns either the label
 * that explains the failure or the widget the factory makes. The outcome of the first load is
 * kept, so a failure lasts as long as the process.
 */
#include "app/kit/EngineScreens.h"

#include "app/kit/EnginePlugin.h"

#include <QLabel>

namespace EngineScreens {

QWidget* missing(EnginePlugin& plugin, QWidget* parent)
{
    // Must come before problem() is read: the attempt to load is what sets the problem.
    if (plugin.factory())
        return nullptr;
    auto* label =
        new QLabel(QStringLiteral("This view cannot be shown: %1").arg(plugin.problem()), parent);
    label->setObjectName(QStringLiteral("engine-missing"));
    // The problem may be a loader's error string, so markup in it is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(16);
    return label;
}

QWidget* webPanel(Workspace& workspace, const ServerPage& page, QWidget* parent)
{
    EnginePlugin& plugin = EnginePlugin::shared();
    if (QWidget* shown = missing(plugin, parent))
        return shown;
    // Not null here, since missing() returned nothing; this second call loads nothing.
    return plugin.factory()->webPanel(workspace, page, parent);
}

QWidget* canvasPage(const QString& html, QWidget* parent)
{
    EnginePlugin& plugin = EnginePlugin::shared();
    if (QWidget* shown = missing(plugin, parent))
        return shown;
    return plugin.factory()->canvasPage(html, parent);
}

QWidget* chart(const Record& block, QWidget* parent)
{
    EnginePlugin& plugin = EnginePlugin::shared();
    if (QWidget* shown = missing(plugin, parent))
        return shown;
    return plugin.factory()->chart(block, parent);
}

QWidget* oauthSignIn(std::shared_ptr<VudiAPI> api, QUrl address,
                     EngineScreenFactory::SignInFinished finished, QWidget* parent)
{
    EnginePlugin& plugin = EnginePlugin::shared();
    // On this path `finished` is dropped without being called.
    if (QWidget* shown = missing(plugin, parent))
        return shown;
    return plugin.factory()->oauthSignIn(std::move(api), std::move(address), std::move(finished),
                                         parent);
}

} // namespace EngineScreens
