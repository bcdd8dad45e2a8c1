#pragma once

#include <QString>
#include <functional>

class NavigationStack;
class Workspace;

// A project's files: the file library at the project's root, titled with the project's name,
// pushed on the stack of the project's page. The library area registers it under name() (with
// ScreenRegistry::add), and the projects area finds it there.
struct ProjectFilesPage
{
    static QString name() { return QStringLiteral("project-files-page"); }

    std::function<void(Workspace& workspace, const QString& project, const QString& title,
                       NavigationStack& stack)>
        push;
};
