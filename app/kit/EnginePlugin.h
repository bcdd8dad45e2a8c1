#pragma once

#include <QString>
#include <QStringList>

class EngineScreenFactory;
class QPluginLoader;

// Loads the plugin of the screens drawn with Qt WebEngine or Qt Charts from the first of
// `places` that exists, once, on the first call of factory(). A plugin that cannot be loaded
// leaves no factory and a problem saying why.
class EnginePlugin
{
public:
    // A program with the plugin built in (a static plugin) uses that one and loads nothing.
    explicit EnginePlugin(QStringList places, EngineScreenFactory* builtIn = nullptr);
    ~EnginePlugin();
    EnginePlugin(const EnginePlugin&) = delete;
    EnginePlugin& operator=(const EnginePlugin&) = delete;

    EngineScreenFactory* factory();
    const QString& problem() const { return m_problem; }

    // The installed plugin beside the program's own folder, then the one of the build tree.
    static QStringList standardPlaces();
    // The process's plugin: the one built in, if any, else loaded from the standard places.
    static EnginePlugin& shared();

private:
    QStringList m_places;
    QPluginLoader* m_loader = nullptr;
    EngineScreenFactory* m_factory = nullptr;
    QString m_problem;
    bool m_tried = false;
};
