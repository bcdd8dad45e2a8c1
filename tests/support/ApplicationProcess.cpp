/*
 * Launches the application as a child process whose saved data is redirected to a folder the
 * caller names.
 */
#include "tests/support/ApplicationProcess.h"

#include "tests/support/BuildPaths.h"

std::unique_ptr<QProcess> startApplication(const QString& dataHome, const QStringList& arguments,
                                           QProcessEnvironment environment)
{
    // The environment is the function's own copy, and these entries replace any the caller set
    // under the same names.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    environment.insert(QStringLiteral("VELQUARIN_HOST_HOME"), dataHome + QStringLiteral("/host"));
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(BuildPaths::application(), arguments);
    return process;
}
