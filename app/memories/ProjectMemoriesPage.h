#pragma once

#include <QString>
#include <functional>
#include <memory>

class NavigationStack;
class VudiAPI;

// A project's memories: the memories screen for the project, pushed on the stack of the
// project's page. The memories area registers it under name() (with ScreenRegistry::add), and
// the projects area finds it there.
struct ProjectMemoriesPage
{
    static QString name() { return QStringLiteral("project-memories-page"); }

    std::function<void(std::shared_ptr<VudiAPI> api, const QString& project,
                       NavigationStack& stack)>
        push;
};
