#pragma once

#include <QString>

// Where the build put the plugin of the screens drawn with Qt WebEngine or Qt Charts, and where
// the installation puts it; written by app/CMakeLists.txt.
namespace EnginePluginPaths {

QString fileName();
// Relative to the folder of the installed program.
QString installedFromProgram();
// Absolute, in the build tree.
QString built();

} // namespace EnginePluginPaths
