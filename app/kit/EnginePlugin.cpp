#include "app/kit/EnginePlugin.h"

#include "app/kit/EnginePluginPaths.h"
#include "app/kit/EngineScreenFactory.h"
#include "app/kit/SharedOpenGL.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPluginLoader>

namespace {

EngineScreenFactory* builtInFactory()
{
    const QObjectList instances = QPluginLoader::staticInstances();
    for (QObject* instance : instances) {
        if (auto* factory = qobject_cast<EngineScreenFactory*>(instance))
            return factory;
    }
    return nullptr;
}

} // namespace

EnginePlugin::EnginePlugin(QStringList places, EngineScreenFactory* builtIn)
    : m_places(std::move(places)), m_factory(builtIn), m_tried(builtIn != nullptr)
{}

EnginePlugin::~EnginePlugin()
{
    // The plugin stays loaded: widgets it made may outlive this.
    delete m_loader;
}

EngineScreenFactory* EnginePlugin::factory()
{
    if (std::exchange(m_tried, true))
        return m_factory;
    QString found;
    for (const QString& place : std::as_const(m_places)) {
        if (QFileInfo::exists(place)) {
            found = place;
            break;
        }
    }
    if (found.isEmpty()) {
        m_problem = QStringLiteral("The plugin %1 is missing.").arg(EnginePluginPaths::fileName());
        return nullptr;
    }
    // Qt WebEngine checks for the shared context as soon as it is loaded.
    shareOpenGLContexts();
    m_loader = new QPluginLoader(found);
    // Every symbol is resolved now, so a plugin that does not fit fails here rather than later.
    m_loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    m_factory = qobject_cast<EngineScreenFactory*>(m_loader->instance());
    if (!m_factory)
        m_problem = m_loader->errorString();
    return m_factory;
}

QStringList EnginePlugin::standardPlaces()
{
    return {QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                EnginePluginPaths::installedFromProgram(),
            EnginePluginPaths::built()};
}

EnginePlugin& EnginePlugin::shared()
{
    static EnginePlugin plugin(standardPlaces(), builtInFactory());
    return plugin;
}
