#pragma once

#include "tests/support/BuildPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <stdexcept>

// What scripts/fetch-test-fixtures downloaded for the tests: the real Node release archive and
// an npm cache that holds every package of the host's Pi lock file, so that installing them
// needs no network. A missing fixture fails the test with what to run.
namespace RuntimeFixtures {

inline QString folder()
{
    return BuildPaths::fixtures();
}

inline QString require(const QString& path)
{
    if (!QFileInfo::exists(path))
        throw std::runtime_error(path.toStdString() +
                                 " is missing: run scripts/fetch-test-fixtures first.");
    return path;
}

// node-v24.21.0-linux-x64.tar.gz, laid out like the official release (bin/node, bin/npm).
inline QString nodeArchive()
{
    return require(folder() + QStringLiteral("/node/node-v24.21.0-linux-x64.tar.gz"));
}

// The npm cache to point npm_config_cache at, with npm_config_offline=true.
inline QString npmCache()
{
    require(folder() + QStringLiteral("/npm-cache/.filled-for"));
    return folder() + QStringLiteral("/npm-cache");
}

} // namespace RuntimeFixtures
